#include "lib/utimens.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <optional>
#include <span>
#include <tuple>

#include <fcntl.h>
#include <sys/time.h>

#include "lib/kernel-feature.h"

namespace {

constexpr long NANOSECONDS_PER_SECOND = 1'000'000'000;
constexpr long NANOSECONDS_PER_MICROSECOND = 1000;
constexpr long MICROSECONDS_PER_HALF_SECOND = 500'000;

kernel_feature follow_times_support = FEATURE_UNTRIED;
kernel_feature nofollow_times_support = FEATURE_UNTRIED;

// The working values of one call.
struct time_request {
    int fd = -1;
    const char* name = nullptr;
    bool follow_links = true;
    timespec* times = nullptr; // Null, or `own_times`.
    std::array<timespec, 2> own_times{};
    time_placeholders placeholders = TIMES_EXPLICIT;
    bool has_status = false;
    struct stat status {};
};

bool is_now(const timespec& time) {
    return time.tv_nsec == UTIME_NOW;
}

bool is_omitted(const timespec& time) {
    return time.tv_nsec == UTIME_OMIT;
}

bool is_placeholder(const timespec& time) {
    return is_now(time) || is_omitted(time);
}

bool is_valid(const timespec& time) {
    return is_placeholder(time) || (time.tv_nsec >= 0 && time.tv_nsec < NANOSECONDS_PER_SECOND);
}

bool take_times(time_request& request, const timespec times[2]) {
    if (times != nullptr) {
        request.own_times = {times[ACCESS_TIME], times[MODIFICATION_TIME]};
        request.times = request.own_times.data();
        request.placeholders = validate_timespec(request.times);
    }
    return request.placeholders != TIMES_INVALID;
}

bool need_status(time_request& request) {
    if (request.has_status) {
        return true;
    }
    if (request.fd >= 0) {
        request.has_status = fstat(request.fd, &request.status) == 0;
    } else if (request.follow_links) {
        request.has_status = stat(request.name, &request.status) == 0;
    } else {
        request.has_status = lstat(request.name, &request.status) == 0;
    }
    return request.has_status;
}

// A single UTIME_OMIT is not trusted to the kernel: some file systems mishandle it.
bool replace_single_omission(time_request& request) {
    if (request.placeholders != TIMES_ONE_OMITTED) {
        return true;
    }
    if (!need_status(request)) {
        return false;
    }
    fill_omitted_times(request.status, request.times);
    return true;
}

// The result of the call, or nothing when the kernel lacks it. Some kernels say so with a positive
// result.
std::optional<int> set_nanoseconds(const time_request& request) {
    const int flags = request.follow_links ? 0 : AT_SYMLINK_NOFOLLOW;
    const int result = request.fd >= 0 ? futimens(request.fd, request.times)
                                       : utimensat(AT_FDCWD, request.name, request.times, flags);
    if (result > 0 || (result < 0 && errno == ENOSYS)) {
        return std::nullopt;
    }
    return result;
}

timeval to_microseconds(const timespec& time) {
    return {.tv_sec = time.tv_sec, .tv_usec = time.tv_nsec / NANOSECONDS_PER_MICROSECOND};
}

bool may_be_rounded_up(const timeval& wanted) {
    return wanted.tv_usec >= MICROSECONDS_PER_HALF_SECOND;
}

bool drop_fraction_if_rounded_up(timeval& wanted, const timespec& stored) {
    const bool rounded_up = may_be_rounded_up(wanted) && stored.tv_nsec == 0 &&
                            stored.tv_sec > wanted.tv_sec && stored.tv_sec - 1 == wanted.tv_sec;
    if (rounded_up) {
        wanted.tv_usec = 0;
    }
    return rounded_up;
}

// A file system that rounds to the nearest second would make a copy newer than its source.
void undo_rounding_up(int fd, std::array<timeval, 2> wanted) {
    struct stat stored {};
    if (std::ranges::none_of(wanted, may_be_rounded_up) || fstat(fd, &stored) != 0) {
        return;
    }
    const bool accessed = drop_fraction_if_rounded_up(wanted[ACCESS_TIME], stored.st_atim);
    const bool modified = drop_fraction_if_rounded_up(wanted[MODIFICATION_TIME], stored.st_mtim);
    if (accessed || modified) {
        std::ignore = futimesat(fd, nullptr, wanted.data());
    }
}

// The request must be free of placeholders.
int set_microseconds(const time_request& request) {
    std::array<timeval, 2> pair{};
    const timeval* times = nullptr;
    if (request.times != nullptr) {
        std::ranges::transform(request.own_times, pair.begin(), to_microseconds);
        times = pair.data();
    }
    if (request.fd < 0) {
        return futimesat(AT_FDCWD, request.name, times);
    }
    if (futimesat(request.fd, nullptr, times) != 0) {
        return request.name != nullptr ? utimes(request.name, times) : -1;
    }
    if (times != nullptr) {
        undo_rounding_up(request.fd, pair);
    }
    return 0;
}

} // namespace

int set_file_times_fd(int fd, const char* name, const timespec times[2]) {
    time_request request{.fd = fd, .name = name};
    if (!take_times(request, times)) {
        return -1;
    }
    if (fd < 0 && name == nullptr) {
        errno = EBADF;
        return -1;
    }
    if (follow_times_support != FEATURE_MISSING) {
        if (!replace_single_omission(request)) {
            return -1;
        }
        if (const std::optional<int> result = set_nanoseconds(request)) {
            follow_times_support = FEATURE_AVAILABLE;
            return *result;
        }
    }
    follow_times_support = nofollow_times_support = FEATURE_MISSING;
    if (request.placeholders != TIMES_EXPLICIT) {
        if (!need_status(request)) {
            return -1;
        }
        if (resolve_time_placeholders(request.status, request.times)) {
            return 0;
        }
    }
    return set_microseconds(request);
}

int set_file_times(const char* name, const timespec times[2]) {
    return set_file_times_fd(-1, name, times);
}

int set_link_times(const char* name, const timespec times[2]) {
    time_request request{.name = name, .follow_links = false};
    if (!take_times(request, times)) {
        return -1;
    }
    if (nofollow_times_support != FEATURE_MISSING) {
        if (!replace_single_omission(request)) {
            return -1;
        }
        if (const std::optional<int> result = set_nanoseconds(request)) {
            follow_times_support = nofollow_times_support = FEATURE_AVAILABLE;
            return *result;
        }
    }
    nofollow_times_support = FEATURE_MISSING;
    if (!need_status(request)) {
        return -1;
    }
    if (request.placeholders != TIMES_EXPLICIT &&
        resolve_time_placeholders(request.status, request.times)) {
        return 0;
    }
    if (S_ISLNK(request.status.st_mode)) {
        errno = ENOSYS;
        return -1;
    }
    return set_file_times(name, request.times);
}

time_placeholders validate_timespec(timespec times[2]) {
    assert(times != nullptr);
    const std::span<timespec, 2> pair{times, 2};
    if (!std::ranges::all_of(pair, is_valid)) {
        errno = EINVAL;
        return TIMES_INVALID;
    }
    time_placeholders found = TIMES_EXPLICIT;
    for (timespec& time : pair) {
        if (is_placeholder(time)) {
            // Some kernels reject a placeholder with any other seconds.
            time.tv_sec = 0;
            found = TIMES_WITH_PLACEHOLDERS;
        }
    }
    return std::ranges::count_if(pair, is_omitted) == 1 ? TIMES_ONE_OMITTED : found;
}

void fill_omitted_times(const struct stat& status, timespec times[2]) {
    if (is_omitted(times[ACCESS_TIME])) {
        times[ACCESS_TIME] = status.st_atim;
    }
    if (is_omitted(times[MODIFICATION_TIME])) {
        times[MODIFICATION_TIME] = status.st_mtim;
    }
}

bool resolve_time_placeholders(const struct stat& status, timespec*& times) {
    const std::span<timespec, 2> pair{times, 2};
    if (std::ranges::all_of(pair, is_omitted)) {
        return true;
    }
    // A null pair needs only the right to write; real times need ownership.
    if (std::ranges::all_of(pair, is_now)) {
        times = nullptr;
        return false;
    }
    fill_omitted_times(status, times);
    for (timespec& time : pair) {
        if (is_now(time)) {
            current_time(time);
        }
    }
    return false;
}

void current_time(timespec& now) {
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        timeval coarse{};
        gettimeofday(&coarse, nullptr);
        now = {.tv_sec = coarse.tv_sec, .tv_nsec = coarse.tv_usec * NANOSECONDS_PER_MICROSECOND};
    }
}
