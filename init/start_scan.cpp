#include "init/start_scan.h"

#include "init/entry_table.h"
#include "init/launcher.h"
#include "init/run_level.h"
#include "init/session_records.h"

namespace {

bool is_due(const inittab_entry& entry) {
    return lists_level(entry, run_level) ||
           (has_flag(entry, ENTRY_ON_DEMAND) && !is_among(run_level, EARLY_LEVELS));
}

// An entry that belongs to other levels gets a new turn when one of them is entered again.
void stand_by(inittab_entry& entry) {
    if (action_of(entry).arming == ARMED_BY_LEVEL) {
        clear_flags(entry, ENTRY_EXECUTED);
    }
    entry.pid = 0;
}

void start_if_its_turn(inittab_entry& entry) {
    const start_rule rule = action_of(entry).start;
    const bool turn_is_used = rule != START_ALWAYS && has_flag(entry, ENTRY_EXECUTED);
    if (rule == START_NEVER || turn_is_used || has_flag(entry, ENTRY_THROTTLED)) {
        return;
    }
    entry.entry_flags |= ENTRY_RUNNING;
    if (rule == START_ONCE_AND_WAIT) {
        entry.entry_flags |= ENTRY_WAITING;
    }
    launch_entry(entry, entry.pid);
}

} // namespace

void start_due_entries() {
    for (inittab_entry& entry : entries_of(entry_list)) {
        if (!has_flag(entry, ENTRY_RUNNING) && !has_flag(entry, ENTRY_WAITING)) {
            if (is_due(entry)) {
                start_if_its_turn(entry);
            } else {
                stand_by(entry);
            }
        }
        if (has_flag(entry, ENTRY_WAITING)) {
            return;
        }
    }
}

void retire_exited_entries() {
    for (inittab_entry& entry : entries_of(entry_list)) {
        if (has_flag(entry, ENTRY_EXITED)) {
            clear_flags(entry, ENTRY_EXITED | ENTRY_WAITING | ENTRY_RUNNING);
            record_process_end(entry, entry.pid);
        }
    }
}
