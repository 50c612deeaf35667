#include <unistd.h>

#include <gtest/gtest.h>

#include "init/event_log.h"
#include "init/respawn.h"

inittab_entry* entry_list = nullptr;

// The real one would write to this machine's console.
void log_event(log_mask /*mask*/, const char* /*format*/, ...) {}

namespace {

constexpr time_t NOW = 1'000'000;

class respawn : public testing::Test {
protected:
    ~respawn() override { alarm(0); }

    static int starts_admitted(inittab_entry& entry, time_t now) {
        int starts = 0;
        while (starts < 100 && admit_respawn(entry, now)) {
            ++starts;
        }
        return starts;
    }
};

TEST_F(respawn, a_window_holds_ten_starts_and_lasts_two_minutes) {
    const struct {
        time_t window_opened, now;
        int starts_so_far, admitted;
    } cases[] = {
        {0, NOW, 0, 10},
        {0, 5, 0, 10}, // A machine without a clock starts near the epoch.
        {NOW - 119, NOW, 6, 3},
        {NOW - 120, NOW, 9, 10},
    };
    for (const auto& [window_opened, now, starts_so_far, admitted] : cases) {
        inittab_entry entry{
            .entry_flags{ENTRY_RUNNING}, .start_time = window_opened, .start_count = starts_so_far};
        EXPECT_EQ(starts_admitted(entry, now), admitted);
        EXPECT_EQ(entry.entry_flags, ENTRY_THROTTLED);
        EXPECT_EQ(entry.start_time, now);
    }
}

TEST_F(respawn, a_rest_sets_the_alarm_but_never_postpones_it) {
    const struct { unsigned before, after; } cases[] = {{0, 300}, {100, 100}, {900, 300}};
    for (const auto& [before, after] : cases) {
        inittab_entry entry{};
        alarm(before);
        starts_admitted(entry, NOW);
        EXPECT_NEAR(alarm(0), after, 20);
    }
}

TEST_F(respawn, rests_end_after_five_minutes_and_the_alarm_is_set_for_the_last) {
    const auto resting_since = [](time_t start, inittab_entry* next) {
        return inittab_entry{.entry_flags{ENTRY_THROTTLED},
                             .start_time = start,
                             .start_count = 10,
                             .next_entry = next};
    };
    inittab_entry just_due = resting_since(NOW - 300, nullptr);
    inittab_entry recent = resting_since(NOW - 100, &just_due);
    inittab_entry over = resting_since(NOW - 301, &recent);
    entry_list = &over;

    end_respawn_rests(NOW);
    EXPECT_NEAR(alarm(0), 200, 20);
    EXPECT_TRUE(has_flag(just_due, ENTRY_THROTTLED));
    EXPECT_TRUE(has_flag(recent, ENTRY_THROTTLED));
    EXPECT_FALSE(has_flag(over, ENTRY_THROTTLED));
    EXPECT_EQ(starts_admitted(over, NOW), 10);
}

} // namespace
