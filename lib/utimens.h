// Setting the times of files: to the nanosecond where the kernel can, else to the microsecond.
//
// `times` is the access time followed by the modification time. In either, tv_nsec may be one of
// the placeholders UTIME_NOW and UTIME_OMIT; a null pair means that both are now. The setters
// return 0, or -1 with errno.
#pragma once

#include <ctime>

#include <sys/stat.h>

// Where each time stands in a pair.
constexpr size_t ACCESS_TIME = 0;
constexpr size_t MODIFICATION_TIME = 1;

// Sets the times of `fd`, or of `name` when that is negative. Beside a descriptor the name is only
// a last resort, and may be null.
[[nodiscard]] int set_file_times_fd(int fd, const char* name, const timespec times[2]);
[[nodiscard]] int set_file_times(const char* name, const timespec times[2]);

// Does not follow a final symbolic link; ENOSYS when the name is one and the kernel cannot do that.
[[nodiscard]] int set_link_times(const char* name, const timespec times[2]);

enum time_placeholders {
    TIMES_INVALID = -1, // With EINVAL.
    TIMES_EXPLICIT = 0,
    TIMES_WITH_PLACEHOLDERS = 1, // But not exactly one UTIME_OMIT.
    TIMES_ONE_OMITTED = 2,
};

// Checks a pair, which must not be null, and clears the seconds beside each placeholder. A pair
// that fails is left as it was.
[[nodiscard]] time_placeholders validate_timespec(timespec times[2]);

// Puts the times of a file with this status in place of UTIME_OMIT.
void fill_omitted_times(const struct stat& status, timespec times[2]);

// Puts real times in place of the placeholders, for a file with this status; when both are
// UTIME_NOW, `times` becomes null instead. True when both are UTIME_OMIT: nothing is left to do.
[[nodiscard]] bool resolve_time_placeholders(const struct stat& status, timespec*& times);

void current_time(timespec& now);
