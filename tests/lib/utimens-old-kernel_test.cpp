// A kernel without the nanosecond calls and without /proc. The library remembers what it lacks, so
// these tests need a process of their own.

#include <gtest/gtest.h>

#include "lib/program-name.h"
#include "lib/utimens-at.h"
#include "lib/utimens.h"
#include "tests/lib/file-times.h"
#include "tests/support/intercept.h"
#include "tests/support/outcome.h"

namespace {

// Global because the wrapper below is a C function and cannot reach the fixture.
bool rounds_to_seconds = false;

} // namespace

extern "C" int __real_futimesat(int fd, const char* name, const timeval* times);
extern "C" int __wrap_futimesat(int fd, const char* name, const timeval* times);

int __wrap_futimesat(int fd, const char* name, const timeval* times) {
    if (intercepted_call::fails("futimesat")) {
        return -1;
    }
    if (!rounds_to_seconds) {
        return __real_futimesat(fd, name, times);
    }
    // Rounds to the nearest second and leaves no microseconds: 600,000 / 500,000 is 1 and adds a
    // second, while 499,999 gives 0.
    const auto round = [](timeval time) { return timeval{time.tv_sec + time.tv_usec / 500'000}; };
    // The temporary array lives until the whole call has returned, so the pointer into it stays
    // valid.
    return __real_futimesat(fd, name, std::array{round(times[0]), round(times[1])}.data());
}

namespace {

// Makes utimensat and futimens fail as if the kernel did not know them, and access as if /proc
// were absent, for as long as the fixture lives. The destructor turns rounding off so that it does
// not reach the next test.
class old_kernel : public with_timed_files {
protected:
    ~old_kernel() override { rounds_to_seconds = false; }

    const intercepted_call by_name = failing_call("utimensat", ENOSYS);
    const intercepted_call by_descriptor = failing_call("futimens", ENOSYS);
    const intercepted_call proc = failing_call("access", ENOENT);
};

TEST_F(old_kernel, every_way_to_a_file_sets_microseconds_and_asks_the_kernel_only_once) {
    // Between them these reach a file by its name, by a descriptor alone, through a link and
    // relative to a directory.
    const setter setters[] = {
        [](auto times) { return set_link_times("sub/file", times); },
        [this](auto times) { return set_file_times_fd(file.get(), nullptr, times); },
        [](auto times) { return set_file_times("sub/link", times); },
        [this](auto times) { return utimensat_compat(sub.get(), "link", times, 0); },
        [](auto times) { return set_link_times_at(AT_FDCWD, "sub/file", times); },
    };
    // The older calls take microseconds, so 6999 ns are cut to 6000. They also have no way to
    // leave one time out, so an omitted time has to be read from the file and written back, which
    // is why 1+1000 survives in the first row.
    const time_case cases[] = {
        {{OMIT, {5, 6999}}, "1+1000 5+6000"}, {NEW_TIMES, "10+123456000 20+987654000"},
        {{NOW, OMIT}, "now 2+2000"},          {{OMIT, OMIT}, "1+1000 2+2000"},
        {{{{5, 0}, NOW}}, "5+0 now"},         {{NOW, NOW}, "now now"},
    };
    for (const setter& set : setters) {
        SCOPED_TRACE(&set - setters);
        expect_stored(set, cases);
    }
    // Once each: following links, not following them, and relative to a directory.
    EXPECT_LE(by_name.count() + by_descriptor.count(), 3);
    // An upper limit, because an earlier test in this process may already have brought the answer,
    // which is then remembered.
    EXPECT_LE(proc.count(), 1);
}

TEST_F(old_kernel, the_right_to_write_is_enough_to_set_both_times_to_now) {
    // Setting chosen times takes the owner, but setting both to the present takes only the right
    // to write. The kernel grants this for a null pointer, so the two NOW values must not be
    // turned into a clock reading.
    ASSERT_EQ(fchmod(file.get(), 0666), 0);
    const as_ordinary_user user;
    EXPECT_EQ(set_file_times("sub/file", time_pair{NOW, NOW}.data()), 0);
}

TEST_F(old_kernel, a_link_is_refused_rather_than_followed) {
    // futimesat follows links, so going on with it would change the file behind the link. ENOSYS
    // is returned instead, also when no times are given.
    EXPECT_EQ(error_of(set_link_times("sub/link", NEW_TIMES.data())), ENOSYS);
    EXPECT_EQ(error_of(set_link_times_at(sub.get(), "link", nullptr)), ENOSYS);
    EXPECT_EQ(times_of("sub/file"), "1+1000 2+2000");
}

TEST_F(old_kernel, the_name_serves_when_the_descriptor_does_not) {
    // The failure lasts for the whole test, so the second call has to succeed by another way that
    // uses the name.
    const auto failure = failing_call("futimesat", EACCES);
    EXPECT_EQ(error_of(set_file_times_fd(file.get(), nullptr, NEW_TIMES.data())), EACCES);
    EXPECT_EQ(set_file_times_fd(file.get(), "sub/file", NEW_TIMES.data()), 0);
    EXPECT_EQ(times_of("sub/file"), "10+123456000 20+987654000");
}

TEST_F(old_kernel, a_time_that_was_rounded_up_is_set_back_to_its_own_second) {
    rounds_to_seconds = true;
    // The imitated kernel turns 1.5 s into 2 and 7.6 s into 8. The library has to notice that the
    // seconds went up and set the times again without a fraction, which rounds to 1 and 7.
    const time_pair times{{{1, 500'000'000}, {7, 600'000'000}}};
    EXPECT_EQ(set_file_times_fd(file.get(), nullptr, times.data()), 0);
    EXPECT_EQ(times_of("sub/file"), "1+0 7+0");
}

TEST_F(old_kernel, a_bad_directory_is_an_error_and_never_the_working_directory) {
    // A file of this name exists here as well, so a wrong fallback to the working directory would
    // succeed and show up in its times.
    write_file("file");
    // The temporary owner closes the duplicate at the end of this statement, which leaves a number
    // that is no longer open.
    const int closed = unique_fd{dup(sub.get())}.get();
    EXPECT_EQ(error_of(utimensat_compat(closed, "file", NEW_TIMES.data(), 0)), EBADF);
    EXPECT_EQ(error_of(utimensat_compat(file.get(), "file", NEW_TIMES.data(), 0)), ENOTDIR);
    EXPECT_EQ(error_of(utimensat_compat(sub.get(), "missing", nullptr, 0)), ENOENT);
    // The call with the missing name had a valid directory, so it may have gone there, and it must
    // come back in spite of its error.
    EXPECT_EQ(fs::current_path(), root);
    EXPECT_EQ(times_of("file"), "now now");
}

TEST_F(old_kernel, losing_the_working_directory_ends_the_program) {
    // Runs inside EXPECT_EXIT, in a child process, so the changed exit status and the lost
    // directory do not touch the other tests.
    const auto set_times = [this] {
        failure_status = 7;
        std::ignore = utimensat_compat(sub.get(), "file", nullptr, 0);
    };
    {
        // The first fchdir, into the directory, succeeds and the second, on the way back, fails.
        // The block ends this failure before the next part.
        const auto returning = failing_call("fchdir", EIO, {.after = 1});
        EXPECT_EXIT(set_times(), testing::ExitedWithCode(7),
                    ": failed to return to initial working directory: Input/output error\n$");
    }
    // The working directory can be recorded by opening it or by its name, so both have to fail.
    // The message carries the error of the second.
    const auto opening = failing_call("open", EACCES);
    const auto naming = failing_call("getcwd", EIO);
    EXPECT_EXIT(set_times(), testing::ExitedWithCode(7),
                ": unable to record current working directory: Input/output error\n$");
}

} // namespace
