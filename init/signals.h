// Signal handlers, and the ways to sleep among them. The handlers only record what happened; the
// main loop acts on it.
#pragma once

#include <atomic>
#include <csignal>
#include <cstdint>
#include <ctime>

#include <poll.h>

// One bit for each signal that has arrived and has not been acted on. The positions of the bits
// are part of the saved state.
extern std::atomic<uint32_t> pending_signals;

[[nodiscard]] constexpr uint32_t signal_bit(int number) {
    return uint32_t{1} << number;
}

[[nodiscard]] sigset_t all_signals();

// Sets the bit of its signal in pending_signals.
void record_signal(int number);

// Reaps every child that has ended and marks its entry ENTRY_EXITED. It walks entry_list, so
// entries leave that list only while SIGCHLD is blocked.
void on_child_exit(int number);

// `handler` may be SIG_DFL or SIG_IGN. A number that the system refuses is passed over.
void set_signal_action(int number, sighandler_t handler, int flags = SA_RESTART);
void set_all_signal_actions(sighandler_t handler);

// Installs the handlers of process 1.
void install_signal_handlers();

// Sleeps until the descriptor is ready, and returns whether it is. Gives up when `timeout` is over
// (null for never), when a handler has run, and at once when a signal is pending: the test and the
// sleep are one step, so no signal is slept through.
[[nodiscard]] bool wait_until_ready(pollfd awaited, const timespec* timeout);

// The same with nothing to wait for but a signal.
void wait_for_signal();

// Sleeps the whole time, whatever handlers run meanwhile.
void pause_seconds(int seconds);
