#include "init/signal_work.h"

#include <cstdint>
#include <optional>
#include <tuple>

#include <fcntl.h>

#include "init/console.h"
#include "init/control_channel.h"
#include "init/entry_table.h"
#include "init/event_log.h"
#include "init/process_title.h"
#include "init/respawn.h"
#include "init/run_level.h"
#include "init/signals.h"
#include "init/start_scan.h"
#include "init/table_replacement.h"
#include "lib/guards.h"

namespace {

constexpr const char* POWER_STATUS_PATH = "/var/run/powerstatus";
constexpr const char* OBSOLETE_POWER_STATUS_PATH = "/etc/powerstatus";

// The file's first byte, or 0 when it is empty. A status counts once, so the file is removed. A
// FIFO in its place must not hold process 1 up until somebody writes to it.
std::optional<char> take_power_status(const char* path) {
    const unique_fd file{open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK)};
    if (!file) {
        return std::nullopt;
    }
    char status = 0;
    std::ignore = read(file.get(), &status, 1);
    unlink(path);
    return status;
}

void answer_power_event() {
    std::optional<char> status = take_power_status(POWER_STATUS_PATH);
    if (!status) {
        status = take_power_status(OBSOLETE_POWER_STATUS_PATH);
        if (status) {
            log_event(TO_BOTH, "warning: found obsolete path %s, use %s instead",
                      OBSOLETE_POWER_STATUS_PATH, POWER_STATUS_PATH);
        }
    }
    rearm_power_entries(status.value_or(POWER_FAILING));
}

void reread_table() {
    if (is_among(run_level, SHUTDOWN_LEVELS)) {
        reset_console_modes();
    }
    load_entry_table();
    reset_respawn_limits();
    show_level_in_title();
}

// In the order in which they are done. SIGALRM has no work: it only ends a wait.
constexpr struct {
    int number;
    void (*work)();
} SIGNAL_WORK[] = {
    {SIGPWR, answer_power_event},
    {SIGINT, [] { rearm_entries(ACTION_CTRLALTDEL); }},
    {SIGWINCH, [] { rearm_entries(ACTION_KBREQUEST); }},
    {SIGCHLD, retire_exited_entries},
    {SIGHUP, reread_table},
    {SIGUSR1, reopen_control_channel},
};

} // namespace

void handle_recorded_signals() {
    // Every bit goes, known or not: one left by a damaged saved state would forbid all sleep.
    const uint32_t arrived = pending_signals.exchange(0);
    for (const auto& [number, work] : SIGNAL_WORK) {
        if ((arrived & signal_bit(number)) != 0) {
            work();
        }
    }
}
