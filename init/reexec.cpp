#include "init/reexec.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>

#include "init/control_channel.h"
#include "init/environment.h"
#include "init/event_log.h"
#include "init/respawn.h"
#include "init/run_level.h"
#include "init/saved_state.h"
#include "init/signals.h"
#include "init/start_scan.h"
#include "lib/guards.h"

const char* self_path = "/sbin/init";

namespace {

constexpr std::string_view REEXEC_LEVELS = "S0123456";

struct state_pipe {
    unique_fd read_end;
    owned<FILE, fclose> write_end;
};

// Finishes what the saved state has no words for.
void settle_affairs() {
    alarm(0);
    reset_respawn_limits();
    reopen_control_channel();
    pending_signals &= ~(signal_bit(SIGHUP) | signal_bit(SIGUSR1) | signal_bit(SIGCHLD));
    retire_exited_entries();
}

// Only the read end survives the execution. The signature is in the pipe beforehand, because the
// new image does not wait for it.
bool open_state_pipe(state_pipe& channel) {
    std::array<int, 2> ends{};
    if (pipe(ends.data()) != 0) {
        return false;
    }
    unique_fd read_end{ends[0]};
    unique_fd write_end{ends[1]};
    write_end.reset(fcntl(write_end.get(), F_DUPFD_CLOEXEC, STATE_DESCRIPTOR + 1));
    channel.read_end.reset(read_end.get() == STATE_DESCRIPTOR
                               ? read_end.release()
                               : dup2(read_end.get(), STATE_DESCRIPTOR));
    if (!channel.read_end || !write_end ||
        write(write_end.get(), state_signature.data(), state_signature.size()) < 0) {
        return false;
    }
    channel.write_end.reset(fdopen(write_end.get(), "w"));
    return channel.write_end && write_end.release() >= 0;
}

// A child does the writing, because the state may be more than a pipe holds.
bool start_state_writer(state_pipe& channel) {
    const pid_t writer = fork();
    if (writer == 0) {
        // Should the execution fail, there must be no reader left for the writer to wait for.
        channel.read_end.reset();
        write_saved_state(channel.write_end.get());
        channel.write_end.reset();
        _exit(EXIT_SUCCESS);
    }
    return writer > 0;
}

void execute_with_state() {
    // The new image takes these up once it has its table and its handlers.
    const signal_block until_reloaded{all_signals()};
    state_pipe channel;
    if (open_state_pipe(channel) && start_state_writer(channel)) {
        const unique_environment environment{build_environment(false)};
        execle(self_path, self_path, "--init", nullptr, environment.get());
    }
}

void reexec_self() {
    // No entry may change from here on. The other signals stay open a little longer: without
    // SIGALRM, a lock that somebody keeps on utmp would hold the last records up for ever.
    const signal_block table_frozen{SIGCHLD};
    settle_affairs();
    execute_with_state();
    log_event(TO_CONSOLE, "Attempt to re-exec failed");
}

} // namespace

void reexec_if_allowed() {
    if (is_among(run_level, REEXEC_LEVELS)) {
        reexec_self();
    }
}
