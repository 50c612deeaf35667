// stopwatch COUNT PROGRAM [ARGUMENT...]: runs a program so many times, and prints a line for each
// run: the nanoseconds from its start to its end, and its peak memory in KiB. Fails if a run does.
//
// Whatever it costs to start a process and to notice its end is added to both sides of a ratio, and
// draws the ratio towards 1. That is why the driver does not do this itself.

#include <cassert>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/clock.h"

namespace {

// Waking a second processor for the child would be timed too.
void stay_on_this_processor() {
    cpu_set_t processors{};
    CPU_SET(static_cast<size_t>(sched_getcpu()), &processors);
    sched_setaffinity(0, sizeof processors, &processors);
}

bool time_one_run(char** command) {
    pid_t child = 0;
    int status = 0;
    rusage usage{};
    const int64_t start = nanoseconds_now();
    if (posix_spawn(&child, command[0], nullptr, nullptr, command, environ) != 0 ||
        wait4(child, &status, 0, &usage) != child || status != 0) {
        return false;
    }
    printf("%" PRId64 " %ld\n", nanoseconds_now() - start, usage.ru_maxrss);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    assert(argc > 2);
    stay_on_this_processor();
    for (int left = atoi(argv[1]); left > 0; --left) {
        if (!time_one_run(argv + 2)) {
            fprintf(stderr, "stopwatch: %s failed\n", argv[2]);
            return EXIT_FAILURE;
        }
    }
    return EXIT_SUCCESS;
}
