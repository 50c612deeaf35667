// Changing into a directory whose name is too long for the kernel to take in one piece.
#pragma once

#include <fcntl.h>

// `chdir` for a name of any length. Returns 0, or -1 with errno and without having moved.
[[nodiscard]] int chdir_long(const char* name);

// The directory that a walk has reached. It starts at the working directory.
struct cdb {
    int fd = AT_FDCWD;
};

// Moves the walk on to `name`. Returns 0, or -1 with errno and the walk where it was.
[[nodiscard]] int cdb_step_into(cdb& walk, const char* name);

// Ends the walk. Keeps errno.
void cdb_free(cdb& walk);
