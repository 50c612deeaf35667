// The one clock of the benchmark. The driver reads it too, as time.monotonic_ns.
#pragma once

#include <cstdint>
#include <ctime>

inline int64_t nanoseconds_now() {
    constexpr int64_t NANOSECONDS_PER_SECOND = 1'000'000'000;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * NANOSECONDS_PER_SECOND + now.tv_nsec;
}
