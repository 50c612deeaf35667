/*
 * Checks the functions that set access and modification times, by name, by descriptor and relative
 * to a directory descriptor, on a small tree whose file starts at 1+1000 and 2+2000. Times are
 * read back as text, seconds plus nanoseconds or "now", so one string compares both at once.
 * System calls are intercepted in places to drive the code under test through its fallbacks.
 */
#include <string>

#include <gtest/gtest.h>

#include "lib/utimens-at.h"
#include "lib/utimens.h"
#include "tests/lib/file-times.h"
#include "tests/support/intercept.h"
#include "tests/support/outcome.h"

namespace {

using utimens = with_timed_files;

TEST_F(utimens, every_way_to_a_file_sets_nanoseconds_and_honours_placeholders) {
    // All five must end at sub/file: those given the link have to follow it, and the third has to
    // use its descriptor, since the name "missing" leads nowhere.
    const setter setters[] = {
        [](auto times) { return set_file_times("sub/link", times); },
        [](auto times) { return set_link_times("sub/file", times); },
        [this](auto times) { return set_file_times_fd(file.get(), "missing", times); },
        [this](auto times) { return at_dir_fallback_times(sub.get(), "link", times, 0); },
        [this](auto times) { return utimensat_compat(sub.get(), "link", times, 0); },
    };
    const time_case cases[] = {
        {NEW_TIMES, "10+123456789 20+987654321"},
        {{OMIT, {5, 6}}, "1+1000 5+6"},
        {{NOW, OMIT}, "now 2+2000"},
        {{OMIT, OMIT}, "1+1000 2+2000"},
        {{{{5, 6}, NOW}}, "5+6 now"},
    };
    for (const setter& set : setters) {
        SCOPED_TRACE(&set - setters);
        expect_stored(set, cases);
        EXPECT_EQ(set(nullptr), 0);
        EXPECT_EQ(times_of("sub/file"), "now now");
        // Just outside the valid range of 0 to 999999999. The bad value comes second, after NOW,
        // so a check that stops at the first placeholder would miss it.
        for (const long nanoseconds : {-1L, 1'000'000'000L}) {
            EXPECT_EQ(error_of(set(time_pair{NOW, {5, nanoseconds}}.data())), EINVAL);
        }
    }
}

TEST(validate_timespec, tells_which_placeholders_a_pair_holds) {
    constexpr timespec TIME{5, 6};
    const struct {
        time_pair times;
        // One omitted time is told apart from the other mixtures: {OMIT, NOW} and {TIME, OMIT}
        // give TIMES_ONE_OMITTED, while {OMIT, OMIT} and {NOW, TIME} give TIMES_WITH_PLACEHOLDERS.
        time_placeholders found;
    } cases[] = {
        {{TIME, TIME}, TIMES_EXPLICIT},          {{NOW, NOW}, TIMES_WITH_PLACEHOLDERS},
        {{OMIT, OMIT}, TIMES_WITH_PLACEHOLDERS}, {{NOW, TIME}, TIMES_WITH_PLACEHOLDERS},
        {{OMIT, NOW}, TIMES_ONE_OMITTED},        {{TIME, OMIT}, TIMES_ONE_OMITTED},
        {{NOW, {5, -1}}, TIMES_INVALID},         {{OMIT, {5, 1'000'000'000}}, TIMES_INVALID},
    };
    for (const auto& [given, found] : cases) {
        // The call edits the pair in place, so it gets a copy and the table row stays available
        // for comparison.
        time_pair times = given;
        errno = 0;
        EXPECT_EQ(validate_timespec(times.data()), found);
        EXPECT_EQ(errno, found == TIMES_INVALID ? EINVAL : 0);
        // A pair that is refused stays as it was.
        for (size_t i = 0; i < times.size(); ++i) {
            const bool is_placeholder =
                given[i].tv_nsec == NOW.tv_nsec || given[i].tv_nsec == OMIT.tv_nsec;
            // In an accepted pair the seconds beside a placeholder are zeroed. For {NOW, TIME}
            // that gives 0 and 5.
            const bool cleared = is_placeholder && found != TIMES_INVALID;
            EXPECT_EQ(times[i].tv_sec, cleared ? 0 : given[i].tv_sec) << i;
        }
    }
}

TEST_F(utimens, a_link_keeps_times_of_its_own) {
    EXPECT_EQ(set_link_times("sub/link", NEW_TIMES.data()), 0);
    // The omitted access time must survive from the call before, which is why the next line
    // expects 10+123456789 beside the new 3+4.
    EXPECT_EQ(set_link_times("sub/link", time_pair{OMIT, {3, 4}}.data()), 0);
    EXPECT_EQ(times_of("sub/link"), "10+123456789 3+4");
    EXPECT_EQ(set_link_times_at(sub.get(), "link", time_pair{{{5, 6}, OMIT}}.data()), 0);
    EXPECT_EQ(times_of("sub/link"), "5+6 3+4");
    EXPECT_EQ(times_of("sub/file"), "1+1000 2+2000");
}

TEST_F(utimens, an_ordinary_failure_is_passed_on_and_costs_no_precision) {
    EXPECT_EQ(error_of(set_file_times_fd(-1, nullptr, nullptr)), EBADF);
    // AT_REMOVEDIR is not a flag that utimensat accepts, so the error has to come back instead of
    // setting off a fallback.
    EXPECT_EQ(error_of(utimensat_compat(sub.get(), "file", nullptr, AT_REMOVEDIR)), EINVAL);
    for (const time_pair& times : {NEW_TIMES, {OMIT, NOW}}) {
        EXPECT_EQ(error_of(set_file_times("missing", times.data())), ENOENT);
        EXPECT_EQ(error_of(set_link_times("missing", times.data())), ENOENT);
        EXPECT_EQ(error_of(set_link_times_at(sub.get(), "missing", times.data())), ENOENT);
    }
    // The failures above must leave no lasting switch to a coarser method: this later call still
    // stores full nanoseconds.
    EXPECT_EQ(set_file_times("sub/file", NEW_TIMES.data()), 0);
    EXPECT_EQ(times_of("sub/file"), "10+123456789 20+987654321");
}

TEST_F(utimens, a_rejected_relative_call_goes_through_proc_and_then_through_the_directory) {
    // Each row holds the error of the second attempt, the expected number of fchdir calls and the
    // final result. EACCES leads to two changes, there and back; EROFS is a real answer and ends
    // the attempts.
    for (const auto& [error, changes, result] :
         {std::array{0, 0, 0}, {EACCES, 2, 0}, {EROFS, 0, EROFS}}) {
        make_file_old();
        size_t calls = 0;
        // The first call is refused with EINVAL, the second gets the row's error and the third is
        // let through. A fourth call would make at() throw.
        const std::array errors{EINVAL, error, 0};
        const intercepted_call kernel{"utimensat", [&] { return errors.at(calls++); }};
        const auto changing = counted_call("fchdir");
        EXPECT_EQ(error_of(utimensat_compat(sub.get(), "file", NEW_TIMES.data(), 0)), result);
        EXPECT_EQ(changing.count(), changes);
        EXPECT_EQ(times_of("sub/file"),
                  result == 0 ? "10+123456789 20+987654321" : "1+1000 2+2000");
    }
}

TEST_F(utimens, a_name_under_proc_moves_to_new_memory_when_it_may_not_fit) {
    proc_path_buffer buffer;
    EXPECT_STREQ(proc_fd_path(buffer, 7, ""), "");
    const std::string longest(4005, 'n');
    // The longest name that must still fit: 14 bytes of "/proc/self/fd/", 11 of INT_MIN, a slash,
    // 4005 letters and the terminator make 4032.
    ASSERT_EQ(proc_fd_path(buffer, INT_MIN, longest.c_str()), buffer.data());
    EXPECT_EQ(buffer.data(), "/proc/self/fd/-2147483648/" + longest);
    // With descriptor 7 this needs just 4023 bytes, yet it goes to new memory, because room is
    // reckoned for the widest descriptor and not for the one given.
    EXPECT_EQ(take_string(proc_fd_path(buffer, 7, (longest + "n").c_str())),
              "/proc/self/fd/7/n" + longest);
}

TEST_F(utimens, the_time_is_known_even_without_the_precise_clock) {
    const time_t before = time(nullptr);
    const auto failure = failing_call("clock_gettime", ENOSYS);
    timespec now{};
    current_time(now);
    EXPECT_GE(now.tv_sec, before);
    // Whole microseconds show that the time came from a coarser clock than the one made to fail.
    EXPECT_EQ(now.tv_nsec % 1000, 0);
}

} // namespace
