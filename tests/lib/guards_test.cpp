/*
 * Checks scope guards through what they leave behind in the process: the number of open
 * descriptors, errno and the count of delivered signals.
 */
#include <fcntl.h>

#include <gtest/gtest.h>

#include "lib/guards.h"
#include "tests/support/scratch.h"

namespace {

TEST(guards, a_descriptor_is_closed_once_by_its_last_owner) {
    const size_t before = open_descriptor_count();
    unique_fd last{open("/", O_RDONLY)};
    {
        unique_fd first{open("/", O_RDONLY)};
        last = std::move(first);
    }
    EXPECT_NE(fcntl(last.get(), F_GETFD), -1);
    last.reset();
    EXPECT_EQ(open_descriptor_count(), before);
}

void release_noisily(int* releases) {
    ++*releases;
    errno = EIO;
}

TEST(guards, a_failing_clean_up_keeps_errno) {
    int releases = 0;
    {
        const unique_fd never_open{9999};
        const owned<int, release_noisily> object{&releases};
        // Set last, because both guards now clean up in reverse order: the release puts EIO into
        // errno, then closing 9999 fails.
        errno = EXDEV;
    }
    EXPECT_EQ(errno, EXDEV);
    EXPECT_EQ(releases, 1);
}

volatile sig_atomic_t deliveries = 0;

TEST(guards, a_signal_waits_for_the_end_of_the_outermost_block) {
    signal(SIGUSR1, [](int) { deliveries = deliveries + 1; });
    {
        const signal_block outer{SIGUSR1};
        {
            const signal_block inner{SIGUSR1, SIGUSR2};
            raise(SIGUSR1);
        }
        // The signal is still pending: had the inner guard unblocked SIGUSR1 outright, the handler
        // would have run by now.
        EXPECT_EQ(deliveries, 0);
    }
    EXPECT_EQ(deliveries, 1);
}

} // namespace
