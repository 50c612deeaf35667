#include "init/level_change.h"

#include <string_view>
#include <utility>

#include "init/console.h"
#include "init/entry_table.h"
#include "init/event_log.h"
#include "init/process_title.h"
#include "init/reexec.h"
#include "init/respawn.h"
#include "init/run_level.h"
#include "init/session_records.h"
#include "init/table_replacement.h"

namespace {

constexpr char ORDER_REREAD = 'Q';
constexpr char ORDER_REEXEC = 'U';
constexpr std::string_view DEMAND_ORDERS = "ABC";
constexpr std::string_view NUMBERED_LEVELS = "0123456789";
constexpr std::string_view MULTI_USER_LEVELS = "2345";

// What an empty level field is called in the complaint about it.
constexpr char NO_ORDER = 'X';

void activate_on_demand(char order) {
    log_event(TO_SYSLOG, "Activating demand-procedures for '%c'", order);
    if (run_level == LEVEL_SINGLE_USER) {
        return;
    }
    load_entry_table();
    const char lower_case_order = static_cast<char>(order - 'A' + 'a');
    for (inittab_entry& entry : entries_of(entry_list)) {
        if (lists_level(entry, order) || lists_level(entry, lower_case_order)) {
            entry.entry_flags |= ENTRY_ON_DEMAND;
            clear_flags(entry, ENTRY_EXECUTED);
        }
    }
}

// Announces and records the order, and returns the level to go on in.
char level_after(char order) {
    if (order == LEVEL_SINGLE_USER) {
        log_event(TO_BOTH, "Going single user");
        record_level_change(order, run_level);
        return order;
    }
    if (is_among(order, NUMBERED_LEVELS)) {
        log_event(TO_BOTH, "Switching to runlevel: %c", order);
        record_level_change(order, run_level);
        return order;
    }
    if (order == ORDER_REREAD) {
        log_event(TO_SYSLOG, "Re-reading inittab");
    } else if (is_among(order, DEMAND_ORDERS)) {
        activate_on_demand(order);
    } else {
        log_event(TO_BOTH, "bad runlevel: %c", order);
    }
    return run_level;
}

void settle_in(char level) {
    const char previous = std::exchange(run_level, level);
    if ((level == LEVEL_SINGLE_USER && level != previous) || is_among(level, SHUTDOWN_LEVELS)) {
        reset_console_modes();
    }
    if (is_among(level, MULTI_USER_LEVELS)) {
        restore_missing_records();
    }
    load_entry_table();
    reset_respawn_limits();
    show_level_in_title();
}

} // namespace

void obey_level_request(int32_t level) {
    if (level == static_cast<unsigned char>(run_level)) {
        return;
    }
    const char order = level == 0 ? NO_ORDER : upper_case(static_cast<char>(level));
    if (order == ORDER_REEXEC) {
        log_event(TO_SYSLOG, "Trying to re-exec init");
        reexec_if_allowed();
    } else {
        settle_in(level_after(order));
    }
}
