// The course of a walk: which node comes next, and how the caller's instructions change that.
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "lib/fts-build.h"
#include "lib/fts-cycle.h"
#include "lib/fts-file-system.h"
#include "lib/fts-move.h"
#include "lib/fts-node.h"
#include "lib/fts-options.h"
#include "lib/fts-path.h"
#include "lib/fts.h"

namespace {

void examine(const FTS& walk, FTSENT& node, bool follow) {
    node.fts_info = fts_stat_node(walk.fts_dir_fd, walk.fts_options, node, follow);
}

// The flag describes the list, so both go together. If it outlived a names-only list, descend
// would throw away a full list made later.
void drop_listed_children(FTS& walk) {
    fts_node_list_free(std::exchange(walk.fts_child, nullptr));
    walk.fts_options &= ~FTS_NAMEONLY;
}

// Once all the subdirectories of its parent have been met, a file cannot be another.
bool cannot_be_directory(FTS& walk, const FTSENT& node) {
    return node.fts_level > FTS_ROOTLEVEL && node.fts_parent->fts_subdirs_left == 0 &&
           fts_spares_stat(walk) && fts_link_count_is_exact(walk, *node.fts_parent);
}

void catch_up_on_stat(FTS& walk, FTSENT& node) {
    const off_t marker = node.fts_stat_buf.st_size;
    assert(marker == FTS_STAT_NOT_NEEDED || marker == FTS_STAT_NEEDED);
    if (marker == FTS_STAT_NOT_NEEDED || cannot_be_directory(walk, node)) {
        return;
    }
    examine(walk, node, false);
    // Each directory found uses up one that the parent's link count promised. When the count drops
    // from 1 to 0, cannot_be_directory can let the remaining siblings through without a stat. The
    // test against 0 keeps the count from going negative.
    if (S_ISDIR(node.fts_stat_buf.st_mode) && node.fts_parent->fts_subdirs_left > 0) {
        --node.fts_parent->fts_subdirs_left;
    }
}

// Every visit but a directory's last ends here. The path is already the node's.
FTSENT* present(FTS& walk, FTSENT& node) {
    // This comes before the test for FTS_D, since a late examination may show the node to be a
    // directory that has to be entered.
    if (node.fts_info == FTS_NSOK) {
        catch_up_on_stat(walk, node);
    }
    if (node.fts_info != FTS_D) {
        return &node;
    }
    if (node.fts_level == FTS_ROOTLEVEL) {
        walk.fts_dev = node.fts_stat_buf.st_dev;
    }
    return fts_enter_dir(walk, node) ? &node : fts_halt(walk);
}

// The last visit to a directory. The walk is outside it.
FTSENT* finish(FTS& walk, FTSENT& directory) {
    drop_listed_children(walk);
    fts_close_symfd(directory);
    // Leaving undoes the fts_enter_dir of present. An error noted since the first visit, as by
    // descend_into_list, makes this visit FTS_ERR. A directory that is no longer FTS_D keeps the
    // kind it has.
    if (directory.fts_info == FTS_D) {
        fts_leave_dir(walk, directory);
        directory.fts_info = directory.fts_errno != 0 ? FTS_ERR : FTS_DP;
    }
    return &directory;
}

FTSENT* visit_entry(FTS& walk, FTSENT& entry) {
    walk.fts_cur = &entry;
    fts_path_append(walk, entry);
    return present(walk, entry);
}

// Relative roots count from the start directory, so the walk returns there before present, which
// may still have to examine a root whose stat was put off.
FTSENT* visit_root(FTS& walk, FTSENT& root) {
    fts_path_start(walk, root);
    return fts_return_to_start(walk) ? present(walk, root) : fts_halt(walk);
}

// What went wrong at the earlier visit must not colour the new one. Listed entries stay for as long
// as there is a directory to visit them in.
FTSENT* visit_again(FTS& walk, FTSENT& node) {
    // present will enter the directory again if it still is one, so the first entry is undone
    // while fts_info still tells that there was one.
    if (node.fts_info == FTS_D) {
        fts_leave_dir(walk, node);
    }
    fts_close_symfd(node);
    node.fts_flags = 0;
    node.fts_errno = 0;
    examine(walk, node, false);
    FTSENT* const visited = present(walk, node);
    if (node.fts_info != FTS_D) {
        drop_listed_children(walk);
    }
    return visited;
}

FTSENT* visit_link_target(FTS& walk, FTSENT& node) {
    examine(walk, node, true);
    if (node.fts_info == FTS_D && !fts_has_option(walk, FTS_NOCHDIR)) {
        // The target's ".." would not lead back here.
        node.fts_symfd = fts_open_current(walk).release();
        if (node.fts_symfd >= 0) {
            fts_set_flag(node, FTS_SYMFOLLOW, true);
        } else {
            // With no way back the target must not be entered. As FTS_ERR, it is returned by
            // present as it stands, and the next plain fts_read moves past it.
            node.fts_errno = errno;
            node.fts_info = FTS_ERR;
        }
    }
    return present(walk, node);
}

bool change_into_by_name(FTS& walk, const FTSENT& directory) {
    if (fts_has_option(walk, FTS_NOCHDIR)) {
        return true;
    }
    const unique_fd fd = fts_open_node(walk, directory);
    // The guard closes the descriptor without disturbing errno, which descend_into_list reads
    // after a failure.
    return fd && fts_change_dir(walk, fd.get());
}

// Goes by the list that the caller has seen, and may have left instructions on.
FTSENT* descend_into_list(FTS& walk, FTSENT& directory) {
    if (change_into_by_name(walk, directory)) {
        // Ownership passes from fts_child to the chain that starts at fts_cur, so the pointer is
        // emptied lest the nodes be freed twice. An instruction on this first entry waits for the
        // fts_read after its visit.
        return visit_entry(walk, *std::exchange(walk.fts_child, nullptr));
    }
    // From outside, the entries' names would reach other files.
    directory.fts_errno = errno;
    fts_set_flag(directory, FTS_DONTCHDIR, true);
    return finish(walk, directory);
}

FTSENT* descend(FTS& walk, FTSENT& directory) {
    // Entries listed by name alone do not serve for visits, so the directory is read again with
    // BUILD_READ.
    if (fts_has_option(walk, FTS_NAMEONLY)) {
        drop_listed_children(walk);
    }
    if (walk.fts_child != nullptr) {
        return descend_into_list(walk, directory);
    }
    if (FTSENT* const first = fts_build_children(walk, BUILD_READ)) {
        return visit_entry(walk, *first);
    }
    return fts_has_option(walk, FTS_HALTED) ? nullptr : finish(walk, directory);
}

FTSENT* end_walk(FTS& walk) {
    fts_node_free(std::exchange(walk.fts_cur, nullptr));
    errno = 0;
    return nullptr;
}

// The walk has been through a list of the directory's entries, and is still inside it.
FTSENT* resume(FTS& walk, FTSENT& directory) {
    assert(directory.fts_info != FTS_NSOK);
    fts_path_cut(walk, directory);
    if (directory.fts_dir_stream != nullptr) {
        if (FTSENT* const first = fts_build_children(walk, BUILD_READ)) {
            return visit_entry(walk, *first);
        }
        if (fts_has_option(walk, FTS_HALTED)) {
            return nullptr;
        }
    }
    // The change back comes first, as finish closes fts_symfd, the way out of a followed link.
    return fts_change_back(walk, directory) ? finish(walk, directory) : fts_halt(walk);
}

FTSENT* visit_sibling(FTS& walk, FTSENT& sibling) {
    if (sibling.fts_instr != FTS_FOLLOW) {
        return visit_entry(walk, sibling);
    }
    // Used up here, or fts_read would follow again when it moves on from a node that is still a
    // link.
    sibling.fts_instr = FTS_NOINSTR;
    fts_path_append(walk, sibling);
    return visit_link_target(walk, sibling);
}

FTSENT* move_on(FTS& walk) {
    for (;;) {
        // Read before the node is freed. fts_next_owned gives the sibling if there is one, else
        // the parent, so this tells whether next is an entry to visit or a directory to go back
        // to.
        const bool was_last = walk.fts_cur->fts_link == nullptr;
        FTSENT& next = *fts_next_owned(*walk.fts_cur);
        fts_node_free(std::exchange(walk.fts_cur, &next));
        if (was_last) {
            return next.fts_level == FTS_ROOTPARENTLEVEL ? end_walk(walk) : resume(walk, next);
        }
        if (next.fts_level == FTS_ROOTLEVEL) {
            return visit_root(walk, next);
        }
        // A skipped entry stays current only until the next turn frees it. Roots never get this
        // far, so FTS_SKIP on a root waits for fts_read.
        if (next.fts_instr != FTS_SKIP) {
            return visit_sibling(walk, next);
        }
    }
}

bool is_out_of_bounds(const FTS& walk, const FTSENT& directory) {
    return fts_has_option(walk, FTS_XDEV) && directory.fts_stat_buf.st_dev != walk.fts_dev;
}

// Listing a root ends in the start directory, but a relative name counts from wherever the caller
// has gone since.
FTSENT* list_relative_root(FTS& walk, fts_build_mode mode) {
    const unique_fd here = fts_open_current(walk);
    if (!here) {
        return nullptr;
    }
    walk.fts_child = fts_build_children(walk, mode);
    // Going back may change errno, by which the caller tells an empty directory, 0, from a
    // failure.
    const int outcome = errno;
    if (!fts_change_dir(walk, here.get())) {
        return nullptr;
    }
    errno = outcome;
    return walk.fts_child;
}

FTSENT* list_children(FTS& walk, const FTSENT& directory, fts_build_mode mode) {
    // A second call replaces the first list, so nodes from it must not be used any more.
    drop_listed_children(walk);
    if (mode == BUILD_NAMES) {
        walk.fts_options |= FTS_NAMEONLY;
    }
    if (directory.fts_level == FTS_ROOTLEVEL && directory.fts_accpath[0] != '/' &&
        !fts_has_option(walk, FTS_NOCHDIR)) {
        return list_relative_root(walk, mode);
    }
    walk.fts_child = fts_build_children(walk, mode);
    return walk.fts_child;
}

} // namespace

FTSENT* fts_read(FTS* walk) {
    if (walk->fts_cur == nullptr || fts_has_option(*walk, FTS_HALTED)) {
        // A halted walk repeats the error kept in its current node; a finished one has no current
        // node and gives 0.
        errno = walk->fts_cur != nullptr ? walk->fts_cur->fts_errno : 0;
        return nullptr;
    }
    FTSENT& node = *walk->fts_cur;
    // Taking the instruction out makes it act once: FTS_AGAIN gives one more visit, not an endless
    // row of them.
    const uint16_t instruction = std::exchange(node.fts_instr, FTS_NOINSTR);
    if (instruction == FTS_AGAIN) {
        return visit_again(*walk, node);
    }
    if (instruction == FTS_FOLLOW && (node.fts_info == FTS_SL || node.fts_info == FTS_SLNONE)) {
        return visit_link_target(*walk, node);
    }
    if (node.fts_info != FTS_D) {
        return move_on(*walk);
    }
    // Such a directory still gets its last visit, straight after the first.
    if (instruction == FTS_SKIP || is_out_of_bounds(*walk, node)) {
        return finish(*walk, node);
    }
    return descend(*walk, node);
}

FTSENT* fts_children(FTS* walk, int option) {
    if (option != 0 && option != FTS_NAMEONLY) {
        errno = EINVAL;
        return nullptr;
    }
    errno = 0;
    const FTSENT* const node = walk->fts_cur;
    if (node == nullptr || fts_has_option(*walk, FTS_HALTED)) {
        return nullptr;
    }
    if (node->fts_info == FTS_INIT) {
        return node->fts_link;
    }
    if (node->fts_info != FTS_D) {
        return nullptr;
    }
    return list_children(*walk, *node, option == FTS_NAMEONLY ? BUILD_NAMES : BUILD_CHILD);
}

int fts_set(FTS* /*walk*/, FTSENT* node, int instruction) {
    if (instruction < 0 || instruction > FTS_SKIP) {
        errno = EINVAL;
        return 1;
    }
    node->fts_instr = static_cast<uint16_t>(instruction);
    return 0;
}
