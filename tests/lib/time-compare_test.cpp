
/*
 * Compares the time of a copied file with that of its source, allowing for a file system that
 * keeps times less exactly. The wrapped utimensat imitates such a file system by cutting
 * modification times to stored_resolution before the real call. The library learns the resolution
 * by setting times on the file and reading them back, and remembers it by device number. The
 * fixture therefore invents a new device for each destination and counts the calls.
 */
#include <gtest/gtest.h>

#include "lib/time-compare.h"
#include "tests/lib/file-times.h"
#include "tests/support/intercept.h"

namespace {

constexpr long MICROSECOND = 1000;
constexpr long SECOND = 1'000'000'000;

// What the file system under test keeps of a modification time, in nanoseconds.
long stored_resolution = 1;

} // namespace

extern "C" int __real_utimensat(int fd, const char* name, const timespec* times, int flags);
extern "C" int __wrap_utimensat(int fd, const char* name, const timespec* times, int flags);

// Reads both times before it looks for an injected failure, so `times` must not be null.
int __wrap_utimensat(int fd, const char* name, const timespec* times, int flags) {
    time_pair kept{times[0], times[1]};
    // At two seconds, 11 s and 5 ns becomes 10 s: the odd second goes here, and the next line
    // removes the nanoseconds, which are always fewer than such a resolution.
    kept[1].tv_sec -= stored_resolution == 2 * SECOND ? kept[1].tv_sec % 2 : 0;
    kept[1].tv_nsec -= kept[1].tv_nsec % stored_resolution;
    return intercepted_call::fails("utimensat") ? -1
                                                : __real_utimensat(fd, name, kept.data(), flags);
}

namespace {

class time_compare : public with_timed_files {
protected:
    // Makes `name` a destination with this time, on a device that has not been seen before.
    void put_on_new_device(long resolution, timespec modified) {
        // Static, so numbers are not reused by later tests while the library still remembers them.
        // They start at 2 to the power of 40, far from the numbers of usual devices.
        static dev_t next_device = dev_t{1} << 40;
        stored_resolution = resolution;
        const time_pair times{{{4, 0}, modified}};
        // The real call stores the time uncut and is neither counted nor made to fail.
        ASSERT_EQ(__real_utimensat(AT_FDCWD, name, times.data(), AT_SYMLINK_NOFOLLOW), 0);
        destination = status_of(name);
        destination.st_dev = next_device++;
        // Together with the access time of 4 s, this leaves the modification time as the only one
        // that can show a fraction of a second.
        destination.st_ctim = {6, 0};
    }

    // Gives -1 if the destination is older than the source, 1 if it is newer and 0 if they count
    // as equal.
    int compare_with(timespec source_time, int options = TIME_COMPARE_TRUNCATE_SOURCE) const {
        struct stat source {};
        source.st_mtim = source_time;
        return time_compare_at_dest_resolution(name, destination, source, options);
    }

    const char* name = "sub/file";
    struct stat destination {};
    const intercepted_call setting = counted_call("utimensat");
};

TEST_F(time_compare, a_copy_is_as_new_as_its_source_when_its_file_system_can_do_no_better) {
    // A probe is needed only where the resolution could change the answer. A copy at 500 ns rules
    // out steps coarser than 100 ns, so a source at 600 ns is newer without a probe, but one at
    // 599 ns might have been cut to 500. A source two seconds later is newer even in the coarsest
    // case, and cutting an earlier source cannot make it later.
    const struct {
        long resolution;
        timespec copy, source;
        int order;
        bool needs_probe;
    } cases[] = {
        {1, {10, 0}, {10, 1}, -1, true},
        {1, {10, 7}, {10, 8}, -1, false},
        {100, {10, 500}, {10, 599}, 0, true},
        {100, {10, 500}, {10, 600}, -1, false},
        {MICROSECOND, {10, 0}, {10, 999}, 0, true},
        {MICROSECOND, {10, 0}, {10, 1000}, -1, true},
        {SECOND, {10, 0}, {10, 999'999'999}, 0, true},
        {SECOND, {10, 0}, {11, 0}, -1, true},
        {SECOND, {11, 0}, {11, 5}, 0, true},
        {SECOND, {11, 0}, {12, 0}, -1, false},
        {2 * SECOND, {10, 0}, {11, 999'999'999}, 0, true},
        {2 * SECOND, {10, 0}, {12, 0}, -1, false},
        {2 * SECOND, {10, 0}, {9, 999'999'999}, 1, false},
        {2 * SECOND, {10, 0}, {10, 0}, 0, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        put_on_new_device(row.resolution, row.copy);
        const std::string times_before = times_of(name);
        const int calls_before = setting.count();
        EXPECT_EQ(compare_with(row.source), row.order);
        EXPECT_EQ(setting.count() > calls_before, row.needs_probe);
        // A probe changes the times of the file and must put them back.
        EXPECT_EQ(times_of(name), times_before);
    }
}

TEST_F(time_compare, without_the_option_every_nanosecond_counts) {
    put_on_new_device(SECOND, {10, 0});
    EXPECT_EQ(compare_with({10, 1}, 0), -1);
    EXPECT_EQ(compare_with({10, 0}, 0), 0);
    EXPECT_EQ(compare_with({9, 1}, 0), 1);
}

TEST_F(time_compare, a_device_is_probed_once_and_a_link_in_its_own_right) {
    name = "sub/link";
    put_on_new_device(SECOND, {10, 0});
    EXPECT_EQ(compare_with({10, 5}), 0);
    // The probe ran on the link, so the file behind it keeps the times the fixture gave it.
    EXPECT_EQ(times_of("sub/file"), "1+1000 2+2000");

    // Neither a new probe nor a new cache entry can succeed from here on, so both answers have to
    // come from what is remembered for this device.
    const auto failure = failing_call("utimensat", EPERM);
    const auto no_memory = failing_call("malloc", ENOMEM);
    EXPECT_EQ(compare_with({10, 7}), 0);
    EXPECT_EQ(compare_with({11, 0}), -1);
}

TEST_F(time_compare, a_failed_probe_is_reported_undone_and_tried_again) {
    put_on_new_device(1, {10, 0});
    // The first failure hits the setting of the time and the second the reading back, when the
    // time may already be changed and has to be restored.
    for (const char* call : {"utimensat", "stat"}) {
        const auto failure = failing_call(call, EIO);
        EXPECT_EQ(compare_with({10, 5}), TIME_COMPARE_FAILED);
        EXPECT_EQ(times_of(name), "4+0 10+0");
    }
    // The failures were not remembered as a result. A new probe finds that nanoseconds are kept,
    // so 5 ns make the copy older.
    EXPECT_EQ(compare_with({10, 5}), -1);
}

TEST_F(time_compare, want_of_memory_costs_only_the_caching) {
    // The first device may still get the entry that is kept in reserve.
    for (int device = 0; device < 2; ++device) {
        put_on_new_device(SECOND, {10, 0});
        const auto no_memory = failing_call("malloc", ENOMEM);
        // The probe itself still works and finds whole seconds, so the 5 ns do not count.
        EXPECT_EQ(compare_with({10, 5}), 0);
    }
}

} // namespace
