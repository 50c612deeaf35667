#include "init/supervisor.h"

#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/reboot.h>

#include "init/boot_steps.h"
#include "init/console.h"
#include "init/control_channel.h"
#include "init/entry_table.h"
#include "init/event_log.h"
#include "init/launcher.h"
#include "init/respawn.h"
#include "init/run_level.h"
#include "init/session_records.h"
#include "init/signal_work.h"
#include "init/signals.h"
#include "init/start_scan.h"
#include "init/table_replacement.h"
#include "init/version.h"
#include "lib/guards.h"

bool reloaded = false;
bool emergency_shell = false;

namespace {

constexpr const char* SEARCH_PATH = "/sbin:/usr/sbin:/bin:/usr/bin";

// Control-alt-delete is to arrive as SIGINT, and the keyboard request as SIGWINCH.
void claim_special_keys() {
    reboot(RB_DISABLE_CAD);
    const unique_fd keyboard{open(VIRTUAL_CONSOLE, O_RDWR | O_NOCTTY)};
    ioctl(keyboard ? keyboard.get() : STDIN_FILENO, KDSIGACCEPT, SIGWINCH);
}

// The entry is in no table, so the handler would reap its process without telling anybody.
void run_emergency_shell() {
    set_signal_action(SIGCHLD, SIG_DFL);
    if (pid_t pid = 0; launch_entry(emergency_entry, pid) > 0) {
        wait_for_child(pid);
    }
    set_signal_action(SIGCHLD, on_child_exit);
}

void prepare_first_boot() {
    claim_special_keys();
    set_all_signal_actions(SIG_IGN);
    install_signal_handlers();
    pick_console_device();
    close_standard_descriptors();
    reset_console_modes();
    setsid();
    setenv("PATH", SEARCH_PATH, 1);
    empty_utmp();
    log_event(TO_CONSOLE, "version %s booting", INIT_VERSION);
    if (emergency_shell) {
        run_emergency_shell();
    }
    run_level = LEVEL_SYSINIT;
    load_entry_table();
}

void prepare_reload() {
    inherit_control_channel();
    install_signal_handlers();
    pick_console_device();
    log_event(TO_CONSOLE, "version %s reloading", INIT_VERSION);
    // The old image blocked them, so that none would be lost on the way.
    const sigset_t signals = all_signals();
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
    setenv("PATH", SEARCH_PATH, 0);
}

} // namespace

void supervise() {
    if (reloaded) {
        prepare_reload();
    } else {
        prepare_first_boot();
    }
    for (;;) {
        start_due_entries();
        if (is_busy()) {
            serve_control_channel();
        } else {
            advance_boot();
        }
        end_respawn_rests(time(nullptr));
        handle_recorded_signals();
    }
}
