/*
 * Opens directories and moves the walk between them, by fchdir or by replacing fts_dir_fd. On the
 * way down, an FTS_FD_RELATIVE walk puts the descriptor it leaves into a ring; on the way up it
 * takes one back from there. When the ring is empty, the way back is the descriptor saved at a
 * followed symbolic link, or else "..", checked against the parent's status. Leaving a root goes
 * straight to the starting point.
 */
#include "lib/fts-move.h"

#include <cassert>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "lib/descriptors.h"
#include "lib/file-status.h"
#include "lib/fts-options.h"

namespace {

unique_fd closing_on_exec(int fd) {
    if (fd >= 0) {
        fd_set_cloexec(fd, true);
    }
    return unique_fd{fd};
}

// Takes `fd` over. On the way down, the directory that is left is kept for the way back.
void fts_set_cwd_fd(FTS& walk, int fd, bool going_down) {
    // The old descriptor may be closed below, which would close the new one too if they were the
    // same. AT_FDCWD is no real descriptor, and may replace itself.
    assert(fd != walk.fts_dir_fd || fd == AT_FDCWD);
    const int left = std::exchange(walk.fts_dir_fd, fd);
    // On the way down, what the ring hands back in exchange is closed; on the way up, the
    // directory that is left.
    const unique_fd unwanted{going_down ? fd_ring_push(walk.fts_fd_cache, left) : left};
}

// Where ".." leads, provided that the directory has not been moved meanwhile.
unique_fd open_parent(const FTS& walk, const struct stat& expected) {
    unique_fd parent = fts_dir_open(walk.fts_dir_fd, walk.fts_options, "..");
    struct stat found {};
    if (!parent || fstat(parent.get(), &found) != 0) {
        return {};
    }
    if (!same_inode(found, expected)) {
        errno = ENOENT;
        return {};
    }
    return parent;
}

unique_fd take_way_back(FTS& walk, const FTSENT& directory) {
    if (!fd_ring_is_empty(walk.fts_fd_cache)) {
        return unique_fd{fd_ring_pop(walk.fts_fd_cache)};
    }
    // Behind a symbolic link, ".." is the parent of the link's target, not the directory the walk
    // came from. The node keeps fts_symfd, so a duplicate is used.
    if ((directory.fts_flags & FTS_SYMFOLLOW) != 0) {
        return closing_on_exec(dup_above_stdio(directory.fts_symfd));
    }
    return open_parent(walk, directory.fts_parent->fts_stat_buf);
}

} // namespace

unique_fd fts_dir_open(int directory, int options, const char* name) {
    // With O_NOFOLLOW, a directory that has been replaced by a symbolic link since it was examined
    // fails to open.
    const int flags = O_RDONLY | O_DIRECTORY | O_NOCTTY | O_NONBLOCK |
                      ((options & FTS_PHYSICAL) != 0 ? O_NOFOLLOW : 0) |
                      ((options & FTS_NO_ATIME_UPDATE) != 0 ? O_NOATIME : 0);
    return closing_on_exec(openat_above_stdio(directory, name, flags));
}

unique_fd fts_open_node(const FTS& walk, const FTSENT& node) {
    const bool follow = node.fts_level == FTS_ROOTLEVEL && fts_has_option(walk, FTS_COMFOLLOW);
    // Without FTS_PHYSICAL there is no O_NOFOLLOW, so a root that is a symbolic link can be
    // opened.
    const int options = follow ? walk.fts_options & ~FTS_PHYSICAL : walk.fts_options;
    return fts_dir_open(walk.fts_dir_fd, options, node.fts_accpath);
}

unique_fd fts_open_current(const FTS& walk) {
    return fts_dir_open(walk.fts_dir_fd, walk.fts_options, ".");
}

bool fts_change_dir(FTS& walk, int fd) {
    if (fts_has_option(walk, FTS_NOCHDIR)) {
        return true;
    }
    if (fts_moves_process(walk)) {
        return fchdir(fd) == 0;
    }
    // The caller's descriptor may belong to a stream that is closed while the walk is still
    // inside, so the walk needs its own.
    unique_fd copy = closing_on_exec(dup_above_stdio(fd));
    if (!copy) {
        return false;
    }
    fts_set_cwd_fd(walk, copy.release(), true);
    return true;
}

bool fts_change_back(FTS& walk, const FTSENT& directory) {
    if (fts_has_option(walk, FTS_NOCHDIR)) {
        return true;
    }
    if (directory.fts_level == FTS_ROOTLEVEL) {
        return fts_return_to_start(walk);
    }
    unique_fd parent = take_way_back(walk, directory);
    if (!parent) {
        return false;
    }
    if (fts_moves_process(walk)) {
        return fchdir(parent.get()) == 0;
    }
    fts_set_cwd_fd(walk, parent.release(), false);
    return true;
}

bool fts_return_to_start(FTS& walk) {
    if (fts_moves_process(walk)) {
        return fchdir(walk.fts_rfd) == 0;
    }
    fts_set_cwd_fd(walk, AT_FDCWD, false);
    // Ancestors left in the ring would be taken for the way back under the next root.
    fd_ring_drain(walk.fts_fd_cache);
    return true;
}

void fd_ring_drain(fd_ring& ring) {
    while (!fd_ring_is_empty(ring)) {
        const unique_fd ancestor{fd_ring_pop(ring)};
    }
}
