// floor_init COUNT PROGRAM [ARGUMENT...]: the least that a supervisor must do to run a program so
// many times, one after the other. When all is over, it prints the time at which each fork began.

#include <array>
#include <cassert>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include <sys/wait.h>
#include <unistd.h>

#include "bench/clock.h"

namespace {

constexpr size_t MAX_COUNT = 1000;

bool run(char** command) {
    const pid_t child = fork();
    if (child == 0) {
        execv(command[0], command);
        _exit(EXIT_FAILURE);
    }
    int status = 0;
    return child > 0 && wait(&status) == child && status == 0;
}

} // namespace

int main(int argc, char** argv) {
    assert(argc > 2);
    const size_t count = strtoul(argv[1], nullptr, 10);
    assert(count <= MAX_COUNT);

    std::array<int64_t, MAX_COUNT> storage{};
    const std::span fork_times{storage.data(), count};
    for (int64_t& fork_time : fork_times) {
        fork_time = nanoseconds_now();
        if (!run(argv + 2)) {
            return EXIT_FAILURE;
        }
    }
    for (const int64_t fork_time : fork_times) {
        printf("%" PRId64 "\n", fork_time);
    }
    return EXIT_SUCCESS;
}
