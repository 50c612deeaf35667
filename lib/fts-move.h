// Inside the walker: opening directories, and moving the walk's own directory. That is fts_dir_fd
// under FTS_FD_RELATIVE, and otherwise the process's working directory; under FTS_NOCHDIR every
// move succeeds by doing nothing. Failure comes with errno.
#pragma once

#include "lib/fd-ring.h"
#include "lib/fts.h"
#include "lib/guards.h"

// Opens `name`, reached from `directory`, for reading. The descriptor closes on exec.
[[nodiscard]] unique_fd fts_dir_open(int directory, int options, const char* name);

// The same for a node whose parent the walk is in, and for the walk's own directory.
[[nodiscard]] unique_fd fts_open_node(const FTS& walk, const FTSENT& node);
[[nodiscard]] unique_fd fts_open_current(const FTS& walk);

// Goes down into the directory that is open as `fd`, which remains the caller's.
[[nodiscard]] bool fts_change_dir(FTS& walk, int fd);

// Goes back out of `directory`, which the walk is in. Fails with ENOENT rather than arrive anywhere
// but where it came from.
[[nodiscard]] bool fts_change_back(FTS& walk, const FTSENT& directory);

[[nodiscard]] bool fts_return_to_start(FTS& walk);

// Closes every descriptor in the ring.
void fd_ring_drain(fd_ring& ring);
