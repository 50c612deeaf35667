#include "init/signals.h"

#include <cerrno>
#include <cstdlib>
#include <tuple>
#include <utility>

#include <sys/resource.h>
#include <sys/wait.h>

#include "init/entry_table.h"
#include "init/event_log.h"
#include "lib/guards.h"

std::atomic<uint32_t> pending_signals{0};
static_assert(decltype(pending_signals)::is_always_lock_free);

namespace {

constexpr int FAULT_PAUSE_SECONDS = 30;
constexpr int CORE_DUMP_SECONDS = 5;

volatile sig_atomic_t cont_seen = 0;
bool core_dumped = false;

void mark_exited(pid_t pid, int status) {
    for (inittab_entry& entry : entries_of(entry_list)) {
        if (entry.pid == pid && has_flag(entry, ENTRY_RUNNING)) {
            entry.exit_status = status;
            entry.entry_flags |= ENTRY_EXITED;
            record_signal(SIGCHLD);
            return;
        }
    }
}

// Process 1 cannot be stopped, so it stands still by itself. SIGCONT is blocked on entry.
void on_stop(int /*number*/) {
    const saved_errno kept;
    sigset_t with_continue;
    sigprocmask(SIG_SETMASK, nullptr, &with_continue);
    sigdelset(&with_continue, SIGCONT);
    cont_seen = 0;
    while (cont_seen == 0) {
        sigsuspend(&with_continue);
    }
    cont_seen = 0;
}

void on_continue(int /*number*/) {
    cont_seen = 1;
}

// Runs in a copy of process 1, which can die in its place.
[[noreturn]] void dump_core() {
    sigset_t blocked = all_signals();
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_CORE, &unlimited);
    std::ignore = chdir("/");

    set_signal_action(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
    sigdelset(&blocked, SIGSEGV);
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    pause_seconds(CORE_DUMP_SECONDS);
    _exit(EXIT_SUCCESS);
}

// The kernel panics when process 1 dies, so a fault is waited out, again and again if need be.
void on_segfault(int /*number*/) {
    const saved_errno kept;
    log_event(TO_BOTH, "PANIC: segmentation violation! sleeping for %d seconds.",
              FAULT_PAUSE_SECONDS);
    if (!std::exchange(core_dumped, true) && fork() == 0) {
        dump_core();
    }
    pause_seconds(FAULT_PAUSE_SECONDS);
}

constexpr struct {
    int number;
    int flags;
    sighandler_t handler;
} HANDLERS[] = {
    {SIGALRM, 0, record_signal},        {SIGHUP, 0, record_signal},
    {SIGINT, 0, record_signal},         {SIGCHLD, SA_RESTART, on_child_exit},
    {SIGPWR, 0, record_signal},         {SIGWINCH, 0, record_signal},
    {SIGUSR1, 0, record_signal},        {SIGSTOP, SA_RESTART, on_stop},
    {SIGTSTP, SA_RESTART, on_stop},     {SIGCONT, SA_RESTART, on_continue},
    {SIGSEGV, SA_RESTART, on_segfault},
};

} // namespace

sigset_t all_signals() {
    sigset_t signals;
    sigfillset(&signals);
    return signals;
}

void record_signal(int number) {
    pending_signals |= signal_bit(number);
}

void on_child_exit(int /*number*/) {
    const saved_errno kept;
    int status = 0;
    for (pid_t pid = 0; (pid = waitpid(-1, &status, WNOHANG)) > 0;) {
        mark_exited(pid, status);
    }
}

void set_signal_action(int number, sighandler_t handler, int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    if (handler == on_stop) {
        // A SIGCONT that follows at once must not be over before the handler looks for it.
        sigaddset(&action.sa_mask, SIGCONT);
    }
    sigaction(number, &action, nullptr);
}

void set_all_signal_actions(sighandler_t handler) {
    for (int number = 1; number < NSIG; ++number) {
        set_signal_action(number, handler);
    }
}

void install_signal_handlers() {
    for (const auto& [number, flags, handler] : HANDLERS) {
        set_signal_action(number, handler, flags);
    }
}

bool wait_until_ready(pollfd awaited, const timespec* timeout) {
    const signal_block until_asleep{all_signals()};
    while (pending_signals == 0) {
        const int ready = ppoll(&awaited, 1, timeout, &until_asleep.previous_mask());
        if (ready >= 0 || errno == EINTR) {
            return ready > 0;
        }
    }
    return false;
}

void wait_for_signal() {
    std::ignore = wait_until_ready({.fd = -1}, nullptr);
}

void pause_seconds(int seconds) {
    timespec left{.tv_sec = seconds};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
