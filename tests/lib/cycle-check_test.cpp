#include <string_view>

#include <gtest/gtest.h>

#include "lib/cycle-check.h"

namespace {

// A letter stands for a directory; its two cases have one inode number on different devices.
struct stat directory(char letter) {
    struct stat status {};
    status.st_ino = static_cast<ino_t>(toupper(letter) - 'A');
    status.st_dev = islower(letter) != 0 ? 1 : 0;
    return status;
}

// How many directories the descent enters until it is stopped; 0 when it never is.
size_t steps_until_cycle(cycle_probe& probe, std::string_view descent) {
    for (size_t step = 0; step < descent.size(); ++step) {
        if (cycle_check(probe, directory(descent[step]))) {
            return step + 1;
        }
    }
    return 0;
}

TEST(cycle_check, reports_when_the_remembered_directory_comes_back) {
    const std::pair<const char*, size_t> cases[] = {
        {"AA", 2}, {"Aa", 0}, {"ABA", 0}, {"ABAB", 4}, {"ABCDBCDB", 7}, {"ABCDEABCDEABCDE", 13},
    };
    cycle_probe probe{};
    for (const auto& [descent, steps] : cases) {
        cycle_check_reset(probe);
        EXPECT_EQ(steps_until_cycle(probe, descent), steps) << descent;
    }
    probe.counter = UINT64_MAX;
    EXPECT_TRUE(cycle_check(probe, directory('Z')));
}

TEST(cycle_check, a_directory_that_was_left_gives_way_to_its_parent) {
    cycle_probe probe{};
    cycle_check_reset(probe);
    EXPECT_EQ(steps_until_cycle(probe, "ABCD"), 0U);
    cycle_check_climb(probe, directory('D'), directory('C'));
    EXPECT_EQ(steps_until_cycle(probe, "DC"), 2U);
}

TEST(cycle_check, a_probe_must_be_reset_first) {
    cycle_probe probe{};
    EXPECT_DEATH(std::ignore = cycle_check(probe, directory('A')), "state->magic == 9827862");
}

} // namespace
