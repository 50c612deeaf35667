#include <gtest/gtest.h>

#include "lib/fd-ring.h"

namespace {

TEST(fd_ring, keeps_the_four_newest_values_wherever_it_starts) {
    fd_ring ring{};
    fd_ring_init(ring, -1);
    // Each round leaves the ring empty one slot further on.
    for (int round = 0; round < 5; ++round) {
        for (const int value : {1, 2, 3, 4}) {
            EXPECT_EQ(fd_ring_push(ring, value), -1);
        }
        EXPECT_EQ(fd_ring_push(ring, 5), 1);
        for (const int value : {5, 4, 3, 2}) {
            ASSERT_FALSE(fd_ring_is_empty(ring));
            EXPECT_EQ(fd_ring_pop(ring), value);
        }
        EXPECT_TRUE(fd_ring_is_empty(ring));
    }
    EXPECT_DEATH(std::ignore = fd_ring_pop(ring), "empty");
}

} // namespace
