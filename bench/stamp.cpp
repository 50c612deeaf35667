// stamp DESCRIPTOR: writes down the time at which it began to run, and ends. This is the program
// that init and its floor start.

#include <cassert>
#include <cstdint>
#include <cstdlib>

#include <unistd.h>

#include "bench/clock.h"

int main(int argc, char** argv) {
    const int64_t now = nanoseconds_now();
    assert(argc == 2);
    return write(atoi(argv[1]), &now, sizeof now) == sizeof now ? EXIT_SUCCESS : EXIT_FAILURE;
}
