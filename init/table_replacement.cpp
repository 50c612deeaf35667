#include "init/table_replacement.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "init/control_request.h"
#include "init/entry_table.h"
#include "init/event_log.h"
#include "init/inittab.h"
#include "init/run_level.h"
#include "init/session_records.h"
#include "init/signals.h"
#include "lib/guards.h"

int sleep_seconds_setting = DEFAULT_GRACE_SECONDS;

namespace {

// Entries that share an id are paired in the order of their tables.
void pair_with_successors(inittab_entry* new_entry_list) {
    for (inittab_entry& newer : entries_of(new_entry_list)) {
        for (inittab_entry& older : entries_of(entry_list)) {
            if (older.successor == nullptr && strcmp(older.id.data(), newer.id.data()) == 0) {
                older.successor = &newer;
                break;
            }
        }
    }
}

// An entry is judged by the levels that it had when it was started, not by its successor's.
bool survives(const inittab_entry& entry) {
    if (entry.successor == nullptr || entry.successor->action != entry.action) {
        return false;
    }
    return entry.action == ACTION_BOOT || lists_level(entry, run_level) ||
           (has_flag(entry, ENTRY_ON_DEMAND) && run_level != LEVEL_SINGLE_USER);
}

// Returns whether there is anything to stop.
bool mark_entries_to_stop() {
    bool any = false;
    for (inittab_entry& entry : entries_of(entry_list)) {
        if (has_flag(entry, ENTRY_RUNNING) && !survives(entry)) {
            entry.entry_flags |= ENTRY_KILL_PENDING;
            any = true;
        }
    }
    return any;
}

bool lingers(const inittab_entry& entry) {
    return has_flag(entry, ENTRY_KILL_PENDING) && !has_flag(entry, ENTRY_EXITED);
}

void signal_group_of(const inittab_entry& entry, int number) {
    // A child that has only just been forked has not made its group yet.
    if (kill(-entry.pid, number) != 0 && lingers(entry)) {
        kill(entry.pid, number);
    }
}

// Returns whether any was signalled.
bool signal_marked_groups(int number, const char* name) {
    bool any = false;
    for (const inittab_entry& entry : entries_of(entry_list)) {
        // A damaged saved state can supply any pid. As a group, 0 is our own and 1 is everybody.
        if (has_flag(entry, ENTRY_KILL_PENDING) && entry.pid > 1) {
            if (!std::exchange(any, true)) {
                log_event(TO_CONSOLE, "Sending processes the %s signal", name);
            }
            signal_group_of(entry, number);
        }
    }
    return any;
}

bool all_end_within_grace_time() {
    for (int waited = 0; waited < sleep_seconds_setting; ++waited) {
        if (std::ranges::none_of(entries_of(entry_list), lingers)) {
            return true;
        }
        pause_seconds(1);
    }
    return false;
}

void report_marked_entries() {
    for (const inittab_entry& entry : entries_of(entry_list)) {
        if (lingers(entry)) {
            log_event(TO_CONSOLE, "Pid %d [id %s] seems to hang", entry.pid, entry.id.data());
        } else if (has_flag(entry, ENTRY_KILL_PENDING)) {
            record_process_end(entry, entry.pid);
        }
    }
}

// Where nothing could be signalled, there is nothing to wait for.
void stop_marked_entries() {
    const bool terminated = signal_marked_groups(SIGTERM, "TERM");
    if (!terminated || !all_end_within_grace_time()) {
        signal_marked_groups(SIGKILL, "KILL");
        if (terminated) {
            pause_seconds(1);
        }
    }
    report_marked_entries();
}

// Survivors hand their state over only now, with the handler held off: an end that was noted
// meanwhile goes with them, and the successor of a stopped entry inherits nothing.
void swap_tables(inittab_entry* new_entry_list) {
    const signal_block while_swapping{SIGCHLD};
    for (const inittab_entry& entry : entries_of(entry_list)) {
        if (survives(entry)) {
            entry.successor->entry_flags = entry.entry_flags.load();
            entry.successor->pid = entry.pid;
            entry.successor->exit_status = entry.exit_status;
        }
    }
    free_entries(std::exchange(entry_list, new_entry_list));
}

} // namespace

void load_entry_table() {
    inittab_entry* const new_entry_list = read_inittab();
    pair_with_successors(new_entry_list);
    if (mark_entries_to_stop()) {
        stop_marked_entries();
    }
    swap_tables(new_entry_list);
}
