// What the tests of file times share.
#pragma once

#include <array>
#include <ctime>
#include <functional>
#include <span>
#include <string>

#include <fcntl.h>
#include <sys/time.h>

#include "tests/support/scratch.h"

using time_pair = std::array<timespec, 2>;
using setter = std::function<int(const timespec*)>;

struct time_case {
    time_pair times;
    const char* stored; // As times_of puts it.
};

// The seconds beside a placeholder mean nothing, and must not get in the way.
constexpr timespec NOW{.tv_sec = 77, .tv_nsec = UTIME_NOW};
constexpr timespec OMIT{.tv_sec = 77, .tv_nsec = UTIME_OMIT};

constexpr time_pair NEW_TIMES{{{10, 123'456'789}, {20, 987'654'321}}};

// Such as "10+5 now": seconds and nanoseconds of the last access, then of the last modification.
inline std::string times_of(const std::string& name) {
    const auto describe = [](const timespec& moment) {
        constexpr time_t SLACK_SECONDS = 600;
        return moment.tv_sec > time(nullptr) - SLACK_SECONDS
                   ? "now"
                   : std::to_string(moment.tv_sec) + "+" + std::to_string(moment.tv_nsec);
    };
    const struct stat status = status_of(name);
    return describe(status.st_atim) + " " + describe(status.st_mtim);
}

// Holds sub/file, open as `file`, and sub/link, which leads to it; `sub` is open too.
class with_timed_files : public in_scratch_directory {
protected:
    with_timed_files() {
        fs::create_directory("sub");
        fs::create_symlink("file", "sub/link");
        sub.reset(open("sub", O_RDONLY));
        file.reset(open("sub/file", O_RDONLY | O_CREAT, 0666));
        make_file_old();
    }

    // Out of reach of the calls that a test intercepts.
    void make_file_old() const {
        const std::array<timeval, 2> old{{{1, 1}, {2, 2}}};
        EXPECT_EQ(futimes(file.get(), old.data()), 0);
    }

    void expect_stored(const setter& set, std::span<const time_case> cases) const {
        for (const auto& [times, stored] : cases) {
            make_file_old();
            EXPECT_EQ(set(times.data()), 0);
            EXPECT_EQ(times_of("sub/file"), stored);
        }
    }

    unique_fd sub;
    unique_fd file;
};
