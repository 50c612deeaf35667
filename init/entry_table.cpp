#include "init/entry_table.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <memory>
#include <utility>

#include "init/memory.h"
#include "init/run_level.h"

inittab_entry* entry_list = nullptr;

constinit inittab_entry emergency_entry{
    .entry_flags{ENTRY_WAITING},
    .id{"~~"},
    .levels{"S"},
    .action = ACTION_ONCE,
    .process{"/sbin/sulogin"},
};

inittab_entry& make_entry() {
    return *std::construct_at(static_cast<inittab_entry*>(alloc_zeroed(sizeof(inittab_entry))));
}

void free_entries(inittab_entry* head) {
    while (head != nullptr) {
        free(std::exchange(head, head->next_entry));
    }
}

const action_keyword_row& action_of(const inittab_entry& entry) {
    const auto* row = std::ranges::find(action_keywords, entry.action, &action_keyword_row::code);
    assert(row != std::end(action_keywords));
    return *row;
}

bool lists_level(const inittab_entry& entry, char level) {
    return is_among(level, entry.levels.data());
}

bool is_recorded(const inittab_entry& entry) {
    return entry.process.front() != '+';
}

const char* command_of(const inittab_entry& entry) {
    return is_recorded(entry) ? entry.process.data() : &entry.process[1];
}

void rearm_entries(entry_action action) {
    for (inittab_entry& entry : entries_of(entry_list)) {
        if (entry.action == action) {
            clear_flags(entry, ENTRY_EXECUTED);
        }
    }
}

void rearm_power_entries(char status) {
    if (status == POWER_RESTORED) {
        rearm_entries(ACTION_POWEROKWAIT);
    } else if (status == POWER_BATTERY_LOW) {
        rearm_entries(ACTION_POWERFAILNOW);
    } else {
        rearm_entries(ACTION_POWERFAIL);
        rearm_entries(ACTION_POWERWAIT);
    }
}
