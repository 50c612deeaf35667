// Lets a caller change directory, one step at a time, and come back to where it started.
//
// The start is saved at the first change, as a descriptor. Where the start may not be opened, the
// process stays in it and forks a worker instead. The worker makes the changes, does the work that
// follows them and ends at the next restore, where its parent takes over its exit status.
#pragma once

#include <cstddef>

#include <sys/types.h>

#include "lib/guards.h"

enum savewd_state : int {
    SAVEWD_INITIAL,
    SAVEWD_HAVE_FD,        // Saved in `fd`, and the process is there.
    SAVEWD_FD_AFTER_CHDIR, // Saved in `fd`, and the process has left.
    SAVEWD_FORKED,         // Saved by way of a worker; see `child`.
    SAVEWD_FAILED,         // There is no way back, for the reason in `failure_errno`.
    SAVEWD_FINISHED,       // Changes are no longer undone.
};

struct savewd {
    savewd_state state = SAVEWD_INITIAL;
    union {
        int fd;
        int failure_errno;
        pid_t child; // The worker's id in its parent, 0 in the worker, -1 while there is none.
    } val{};
};

// The options of savewd_chdir.
constexpr int SAVEWD_NOFOLLOW = 1;     // The directory must not be a symbolic link.
constexpr int SAVEWD_NEED_READ = 2;    // Where it is opened, being refused is a failure.
constexpr int SAVEWD_SKIP_IF_OPEN = 4; // Where it could be opened, it is not entered.

// What savewd_chdir returns in the parent of a new worker, which must do nothing until it restores.
constexpr int SAVEWD_LEFT_TO_WORKER = -2;

struct savewd_open_result {
    unique_fd directory;
    int error = 0; // Why there is no descriptor.
};

void savewd_reset(savewd& wd);

// Why there is no way back, or 0.
[[nodiscard]] int savewd_error_code(const savewd& wd);

// Enters `dir`: 0, -1 with errno, or SAVEWD_LEFT_TO_WORKER. The directory is opened first under
// SAVEWD_NOFOLLOW and when `open_result` is not null. A failure to save shows only at the restore.
// Before a fork, standard output is flushed and an ignored SIGCHLD gets its default action.
[[nodiscard]] int savewd_chdir(savewd& wd, const char* dir, int options,
                               savewd_open_result* open_result);

// Goes back: 0, or -1 with errno, now and ever after. A worker ends here, with `status` unless its
// output was lost. Its parent returns that exit status, or raises the signal that ended it.
[[nodiscard]] int savewd_restore(savewd& wd, int status);

// Releases the record and stays where it is. A worker must have been ended by a restore.
void savewd_finish(savewd& wd);

using savewd_action = int (*)(char* operand, savewd& wd, void* argument);

// Runs the action on each operand and returns the largest status. Each relative operand starts in
// the present directory, or else with a failed record, which the action must refuse. The working
// directory is then wherever the last operands left it.
[[nodiscard]] int savewd_for_each_operand(size_t count, char* const* operands, savewd_action action,
                                          void* argument);
