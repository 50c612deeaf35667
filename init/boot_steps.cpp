/*
 * Carries the boot from stage to stage as a state machine whose state is the global run_level.
 * Each call of advance_boot looks at the present stage and, where that may end, stores the next
 * one; meanwhile the level to end up in waits in boot_level. When no stage is left, a call only
 * serves control requests.
 */
#include "init/boot_steps.h"

#include <algorithm>
#include <ctime>
#include <string_view>
#include <utility>

#include <unistd.h>

#include "init/control_channel.h"
#include "init/default_level.h"
#include "init/entry_table.h"
#include "init/event_log.h"
#include "init/process_title.h"
#include "init/run_level.h"
#include "init/session_records.h"

char default_level_arg = 0;
int boot_done = 0;

namespace {

// How often single user may start over when nothing in it stays running.
constexpr time_t SINGLE_USER_ROUND_SECONDS = 5;

char boot_level = LEVEL_SINGLE_USER;
// Lets idle log its message once, however often it is called; finish_boot and finish_single_user
// arm it again.
bool idle_warning_due = true;
time_t end_of_single_user_round = 0;

time_t seconds_since_boot() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec;
}

void enter_boot_level(char previous) {
    run_level = boot_level;
    log_event(TO_BOTH, "Entering runlevel: %c", run_level);
    record_level_change(run_level, previous);
    show_level_in_title();
}

void finish_sysinit() {
    record_boot();
    // The boot argument counts only here. finish_single_user asks choose_default_level alone, so
    // an argument of S does not by itself bring single user back.
    boot_level = default_level_arg != 0 ? default_level_arg : choose_default_level();
    if (boot_level == LEVEL_SINGLE_USER) {
        run_level = LEVEL_SINGLE_USER;
        show_level_in_title();
    } else {
        run_level = LEVEL_BOOT;
    }
}

void finish_boot() {
    boot_done = 1;
    idle_warning_due = true;
    enter_boot_level(LEVEL_NONE);
}

void rearm_single_user_entries() {
    for (inittab_entry& entry : entries_of(entry_list)) {
        if (std::string_view{entry.levels.data()} == "S") {
            clear_flags(entry, ENTRY_EXECUTED | ENTRY_WAITING | ENTRY_THROTTLED);
        }
    }
}

void finish_single_user() {
    boot_level = choose_default_level();
    idle_warning_due = true;
    rearm_single_user_entries();
    if (boot_level == LEVEL_SINGLE_USER) {
        end_of_single_user_round = seconds_since_boot() + SINGLE_USER_ROUND_SECONDS;
    }
    // The boot entries must still run before a normal level is entered; boot_level keeps that
    // level for finish_boot.
    if (boot_level != LEVEL_SINGLE_USER && boot_done == 0) {
        run_level = LEVEL_BOOT;
    } else if (boot_level != run_level) {
        enter_boot_level(LEVEL_SINGLE_USER);
    }
}

void finish_single_user_in_due_time() {
    // The end starts at 0, so the first round may finish at once. If S is chosen again at second
    // 100, the round ends at 105, and a call at 102 sets the alarm to 3. Zero must not reach
    // alarm, which would then cancel the timer.
    const time_t seconds_left = end_of_single_user_round - seconds_since_boot();
    if (seconds_left <= 0) {
        finish_single_user();
        return;
    }
    // The alarm ends the wait even where there is no FIFO, as on a root that is still read-only.
    alarm(static_cast<unsigned>(seconds_left));
    serve_control_channel();
}

void idle() {
    if (std::exchange(idle_warning_due, false)) {
        log_event(TO_BOTH, "no more processes left in this runlevel");
    }
    serve_control_channel();
}

} // namespace

bool is_busy() {
    return std::ranges::any_of(entries_of(entry_list), [](const inittab_entry& entry) {
        return has_flag(entry, ENTRY_RUNNING) && entry.action != ACTION_BOOT;
    });
}

void advance_boot() {
    switch (upper_case(run_level)) {
    case LEVEL_SYSINIT:
        finish_sysinit();
        break;
    case LEVEL_BOOT:
        finish_boot();
        break;
    case LEVEL_SINGLE_USER:
        finish_single_user_in_due_time();
        break;
    default:
        idle();
    }
}
