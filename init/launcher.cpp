#include "init/launcher.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include "init/command.h"
#include "init/console.h"
#include "init/control_channel.h"
#include "init/event_log.h"
#include "init/respawn.h"
#include "init/run_level.h"
#include "init/session_records.h"
#include "init/signals.h"
#include "lib/guards.h"

namespace {

constexpr int FORK_RETRY_SECONDS = 5;
constexpr int BY_FORCE = 1;

// The three descriptors are never left closed: the program's output would land in whatever file
// it opened next.
void attach_standard_descriptors(bool owns_console) {
    unique_fd device = open_console(O_RDWR | O_NOCTTY);
    if (!device) {
        // An owner complains when it comes to reset the modes.
        if (!owns_console) {
            log_event(TO_BOTH, "open(%s): %s", console_path, strerror(errno));
        }
        device.reset(open(NULL_DEVICE, O_RDWR));
    }
    // They were closed just before, so the device has become standard input.
    if (device.release() == STDIN_FILENO) {
        dup2(STDIN_FILENO, STDOUT_FILENO);
        dup2(STDIN_FILENO, STDERR_FILENO);
    }
}

pid_t fork_or_exit() {
    const pid_t pid = fork();
    if (pid < 0) {
        log_event(TO_BOTH, "cannot fork: %s", strerror(errno));
        _exit(EXIT_FAILURE);
    }
    return pid;
}

// The end of a session's leader would hang the console up for the daemons that the command left
// behind. So a passing session, in which there is nobody to harm, takes the console away first.
void give_console_away() {
    const pid_t taker = fork_or_exit();
    if (taker == 0) {
        setsid();
        ioctl(STDIN_FILENO, TIOCSCTTY, BY_FORCE);
        _exit(EXIT_SUCCESS);
    }
    wait_for_child(taker);
}

// The life of the session's leader, while its child runs the command.
[[noreturn]] void keep_console_for(pid_t worker) {
    for (const int keyboard_signal : {SIGINT, SIGTSTP, SIGQUIT}) {
        set_signal_action(keyboard_signal, SIG_IGN);
    }
    wait_for_child(worker);
    if (tcgetpgrp(STDIN_FILENO) == getpid()) {
        give_console_away();
    }
    _exit(EXIT_SUCCESS);
}

// Returns in a further child, which has the console as its controlling terminal.
void become_console_owner() {
    ioctl(STDIN_FILENO, TIOCSCTTY, BY_FORCE);
    set_signal_action(SIGCHLD, SIG_DFL);
    if (const pid_t worker = fork_or_exit(); worker > 0) {
        keep_console_for(worker);
    }
    reset_console_modes();
}

[[noreturn]] void run_in_child(const inittab_entry& entry, const sigset_t& usual_mask) {
    const bool owns_console = has_flag(entry, ENTRY_WAITING) && is_among(run_level, EARLY_LEVELS);
    close_standard_descriptors();
    close_control_channel();
    setsid();
    attach_standard_descriptors(owns_console);
    if (owns_console) {
        become_console_owner();
    }
    record_process_start(entry, getpid());
    set_all_signal_actions(SIG_DFL);
    sigprocmask(SIG_SETMASK, &usual_mask, nullptr);
    execute_command(entry);
    record_process_end(entry, getpid());
    _exit(EXIT_FAILURE);
}

bool start_child(const inittab_entry& entry, pid_t& pid_out) {
    // The child may end before fork returns; its pid must be stored before the handler looks. It
    // may also be told to stop while it still ignores SIGTERM, which only a block makes it keep.
    const signal_block until_ready{SIGCHLD, SIGTERM};
    pid_out = fork();
    if (pid_out == 0) {
        run_in_child(entry, until_ready.previous_mask());
    }
    return pid_out > 0;
}

} // namespace

pid_t launch_entry(inittab_entry& entry, pid_t& pid_out) {
    pid_out = -1;
    entry.entry_flags |= ENTRY_EXECUTED;
    if (action_of(entry).start == START_ALWAYS && !admit_respawn(entry, time(nullptr))) {
        return -1;
    }
    while (!start_child(entry, pid_out)) {
        log_event(TO_BOTH, "cannot fork, retry..");
        pause_seconds(FORK_RETRY_SECONDS);
    }
    return pid_out;
}

void wait_for_child(pid_t pid) {
    for (pid_t ended = 0; ended != pid;) {
        ended = wait(nullptr);
        if (ended < 0 && errno == ECHILD) {
            return;
        }
    }
}
