/*
 * Runs an action on each operand, and returns to the starting directory before the next relative
 * name is used. savewd_chdir saves that directory before leaving it, either as an open descriptor
 * or, where "." cannot be opened because of EACCES or ESTALE, by forking a worker that changes
 * directory in the parent's place. savewd_restore goes back through the descriptor, or ends the
 * worker and hands its status to the parent. The state field selects among these ways.
 * savewd_finish comes once no return is needed, and after the restore that collects a worker.
 */
#include "lib/savewd.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/close-streams.h"
#include "lib/descriptors.h"

namespace {

constexpr pid_t NO_WORKER = -1;

bool is_relative(const char* name) {
    return name[0] != '/';
}

// The child field is positive in the parent while a worker runs, 0 in the worker itself, and
// NO_WORKER once the parent has begun to collect it.
bool has_worker(const savewd& wd) {
    return wd.state == SAVEWD_FORKED && wd.val.child > 0;
}

// Reads errno, so nothing that may change it can come between the failed call and this one.
void record_failure(savewd& wd) {
    wd.state = SAVEWD_FAILED;
    wd.val.failure_errno = errno;
}

// While SIGCHLD is ignored, which a program can inherit, the kernel discards exit statuses.
void keep_exit_statuses() {
    struct sigaction action {};
    if (sigaction(SIGCHLD, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
        signal(SIGCHLD, SIG_DFL);
    }
}

void start_worker(savewd& wd) {
    keep_exit_statuses();
    // Each process writes its own lines, and answers only for the loss of those.
    fflush(stdout);
    wd.state = SAVEWD_FORKED;
    wd.val.child = fork();
    if (wd.val.child < 0) {
        record_failure(wd);
    } else if (wd.val.child == 0) {
        clearerr(stdout);
    }
}

// The handlers that `exit` would run belong to the parent.
[[noreturn]] void end_worker(int status) {
    close_stdout_at_exit();
    _exit(status);
}

int wait_for_worker(savewd& wd) {
    // With NO_WORKER in place, the next savewd_save forks a new worker.
    const pid_t worker = std::exchange(wd.val.child, NO_WORKER);
    int status = 0;
    while (waitpid(worker, &status, 0) < 0) {
        assert(errno == EINTR);
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    // The first process of a container survives any signal of its own.
    raise(WTERMSIG(status));
    return EXIT_FAILURE;
}

// Opening "." needs read permission, which a process can lack for the directory it stands in. A
// worker makes the descriptor unnecessary, because the parent never leaves.
void save_for_the_first_time(savewd& wd) {
    const int fd = open_above_stdio(".", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        wd.state = SAVEWD_HAVE_FD;
        wd.val.fd = fd;
    } else if (errno == EACCES || errno == ESTALE) {
        start_worker(wd);
    } else {
        record_failure(wd);
    }
}

void savewd_save(savewd& wd) {
    switch (wd.state) {
    case SAVEWD_INITIAL:
        save_for_the_first_time(wd);
        break;
    case SAVEWD_FORKED:
        if (wd.val.child == NO_WORKER) {
            start_worker(wd);
        }
        break;
    case SAVEWD_HAVE_FD:
    case SAVEWD_FD_AFTER_CHDIR:
    case SAVEWD_FAILED:
    case SAVEWD_FINISHED:
        break;
    default:
        assert(0);
    }
}

savewd_open_result open_directory(const char* dir, int options) {
    const int flags = O_RDONLY | O_DIRECTORY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    const int no_follow = (options & SAVEWD_NOFOLLOW) != 0 ? O_NOFOLLOW : 0;
    const int fd = open_above_stdio(dir, flags | no_follow);
    return {.directory = unique_fd{fd}, .error = fd < 0 ? errno : 0};
}

int return_to_saved_descriptor(savewd& wd) {
    if (fchdir(wd.val.fd) != 0) {
        // Destroyed only after record_failure has run, so closing the descriptor cannot disturb
        // the errno that is recorded.
        const unique_fd useless{wd.val.fd};
        record_failure(wd);
        return -1;
    }
    wd.state = SAVEWD_HAVE_FD;
    return 0;
}

// 0 when there is none.
size_t last_relative_operand(size_t count, char* const* operands) {
    while (count > 1 && !is_relative(operands[count - 1])) {
        --count;
    }
    return count > 0 ? count - 1 : 0;
}

} // namespace

// Releases nothing, so it must not be used on a savewd that holds a descriptor or has a running
// worker.
void savewd_reset(savewd& wd) {
    wd.state = SAVEWD_INITIAL;
}

int savewd_error_code(const savewd& wd) {
    return wd.state == SAVEWD_FAILED ? wd.val.failure_errno : 0;
}

int savewd_chdir(savewd& wd, const char* dir, int options, savewd_open_result* open_result) {
    savewd_open_result unasked;
    savewd_open_result& opened = open_result != nullptr ? *open_result : unasked;
    if (open_result != nullptr || (options & SAVEWD_NOFOLLOW) != 0) {
        opened = open_directory(dir, options);
        // A directory may be searchable but not readable. The open then fails with EACCES while
        // chdir can still succeed, so only a caller that needs to read gives up here.
        if (!opened.directory && (opened.error != EACCES || (options & SAVEWD_NEED_READ) != 0)) {
            return -1;
        }
        if (opened.directory && (options & SAVEWD_SKIP_IF_OPEN) != 0) {
            return 0;
        }
    }

    savewd_save(wd);
    if (has_worker(wd)) {
        // The parent stays where it is and has no use for the directory. A worker just forked
        // holds its own copy of the descriptor.
        opened.directory.reset();
        return SAVEWD_LEFT_TO_WORKER;
    }
    // Using the descriptor enters the very directory that was opened, even if the name has since
    // come to mean another.
    if ((opened.directory ? fchdir(opened.directory.get()) : chdir(dir)) != 0) {
        return -1;
    }
    switch (wd.state) {
    case SAVEWD_HAVE_FD:
        wd.state = SAVEWD_FD_AFTER_CHDIR;
        break;
    case SAVEWD_FD_AFTER_CHDIR:
    case SAVEWD_FAILED:
    case SAVEWD_FINISHED:
        break;
    case SAVEWD_FORKED:
        assert(wd.val.child == 0);
        break;
    default:
        assert(0);
    }
    return 0;
}

int savewd_restore(savewd& wd, int status) {
    switch (wd.state) {
    case SAVEWD_INITIAL:
    case SAVEWD_HAVE_FD:
        return 0;
    case SAVEWD_FD_AFTER_CHDIR:
        return return_to_saved_descriptor(wd);
    case SAVEWD_FORKED:
        if (wd.val.child == 0) {
            end_worker(status);
        }
        return has_worker(wd) ? wait_for_worker(wd) : 0;
    case SAVEWD_FAILED:
        errno = wd.val.failure_errno;
        return -1;
    default:
        assert(0);
    }
}

void savewd_finish(savewd& wd) {
    switch (wd.state) {
    case SAVEWD_HAVE_FD:
    case SAVEWD_FD_AFTER_CHDIR:
        unique_fd{wd.val.fd}.reset();
        break;
    case SAVEWD_FORKED:
        assert(wd.val.child < 0);
        break;
    case SAVEWD_INITIAL:
    case SAVEWD_FAILED:
        break;
    default:
        assert(0);
    }
    wd.state = SAVEWD_FINISHED;
}

// For the operands a, /b, c, suppose that the action on a starts a worker. The worker also takes
// /b, as no restore comes before an absolute name, and ends in the restore before c. The parent
// skips /b, waits in that same restore, merges the worker's status by maximum, and runs c itself.
// The operand at last_relative is relative whenever the loop runs, so a worker always ends inside
// the loop.
int savewd_for_each_operand(size_t count, char* const* operands, savewd_action action,
                            void* argument) {
    savewd wd;
    int status = 0;
    const auto run = [&](size_t index) {
        status = std::max(status, action(operands[index], wd, argument));
    };

    const size_t last_relative = last_relative_operand(count, operands);
    size_t next = 0;
    for (; next < last_relative; ++next) {
        // A worker goes through this same loop, and takes every operand up to its restore.
        if (!has_worker(wd)) {
            run(next);
        }
        if (is_relative(operands[next + 1])) {
            status = std::max(status, savewd_restore(wd, status));
        }
    }
    // Finishing would hide from the last relative operand that it is in the wrong directory.
    if (wd.state == SAVEWD_FAILED) {
        run(next++);
    }
    // From here on savewd_chdir saves nothing, since only absolute names can follow the next
    // operand. An action that called savewd_restore now would abort.
    savewd_finish(wd);
    for (; next < count; ++next) {
        run(next);
    }
    return status;
}
