// The beginning and the end of a walk. fts-read.cpp has what lies between.
#include "lib/fts.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "lib/fts-cycle.h"
#include "lib/fts-move.h"
#include "lib/fts-node.h"
#include "lib/fts-options.h"
#include "lib/fts-path.h"
#include "lib/guards.h"
#include "lib/hash-table.h"

namespace {

using name_list = std::span<const char* const>;

constexpr int PUBLIC_OPTIONS = FTS_NAMEONLY - 1;

bool are_valid(int options) {
    constexpr int CONTRADICTORY = FTS_NOCHDIR | FTS_FD_RELATIVE;
    return (options & ~PUBLIC_OPTIONS) == 0 && (options & CONTRADICTORY) != CONTRADICTORY &&
           (options & (FTS_LOGICAL | FTS_PHYSICAL)) != 0;
}

// Behind a symbolic link ".." is not the way back, so a logical walk goes by full paths.
int with_implied(int options) {
    return (options & FTS_LOGICAL) != 0 ? (options | FTS_NOCHDIR) & ~FTS_FD_RELATIVE : options;
}

name_list up_to_null(const char* const* names) {
    size_t count = 0;
    while (names[count] != nullptr) {
        ++count;
    }
    return {names, count};
}

size_t first_path_size(name_list names) {
    size_t size = PATH_MAX;
    for (const char* name : names) {
        size = std::max(size, strlen(name) + 1);
    }
    return size;
}

// One trailing slash has a meaning, and so may "//" by itself.
std::string_view without_spare_slashes(std::string_view name) {
    if (name != "//") {
        while (name.ends_with("//")) {
            name.remove_suffix(1);
        }
    }
    return name;
}

// Makes the roots the siblings of the start node.
bool add_roots(FTS& walk, FTSENT& start, name_list names) {
    const bool keep_names = fts_has_option(walk, FTS_KEEP_NAMES);
    fts_node_list roots;
    for (const std::string_view name : names) {
        FTSENT* const root =
            fts_node_new(walk, start.fts_parent, keep_names ? name : without_spare_slashes(name));
        if (root == nullptr) {
            return false;
        }
        if (roots.count != 0 && fts_defers_stat(walk)) {
            fts_defer_stat(*root, FTS_STAT_NEEDED);
        } else {
            root->fts_info = fts_stat_node(walk.fts_dir_fd, walk.fts_options, *root, false);
        }
        fts_append_node(roots, *root);
    }
    start.fts_link = fts_sort_nodes(walk, std::move(roots), walk.fts_compar);
    return true;
}

// Each node is the current one as soon as it exists, so that free_walk finds it.
bool add_first_nodes(FTS& walk, name_list names) {
    walk.fts_cur = fts_node_new(walk, nullptr, "");
    FTSENT* const start = walk.fts_cur != nullptr ? fts_node_new(walk, walk.fts_cur, "") : nullptr;
    if (start == nullptr) {
        return false;
    }
    start->fts_info = FTS_INIT;
    walk.fts_cur = start;
    return add_roots(walk, *start, names);
}

// A process that could not find its way back had better not move.
void remember_start_directory(FTS& walk) {
    walk.fts_rfd = fts_open_current(walk).release();
    if (walk.fts_rfd < 0) {
        walk.fts_options |= FTS_NOCHDIR;
    }
}

// Releases everything but fts_rfd and fts_dir_fd, also of a walk that is only half made.
void free_walk(FTS* walk) {
    for (FTSENT* node = walk->fts_cur; node != nullptr;) {
        fts_node_free(std::exchange(node, fts_next_owned(*node)));
    }
    fts_node_list_free(walk->fts_child);
    fd_ring_drain(walk->fts_fd_cache);
    hash_table_destroy(walk->fts_fs_kinds);
    fts_cycle_state_free(*walk);
    free(walk->fts_array);
    free(walk->fts_path);
    free(walk);
}

using unique_walk = owned<FTS, free_walk>;

} // namespace

FTS* fts_open(const char* const* names, int options, fts_comparator compare) {
    if (!are_valid(options)) {
        errno = EINVAL;
        return nullptr;
    }
    unique_walk walk{static_cast<FTS*>(calloc(1, sizeof(FTS)))};
    if (!walk) {
        return nullptr;
    }
    walk->fts_options = with_implied(options);
    walk->fts_compar = compare;
    walk->fts_rfd = -1;
    walk->fts_dir_fd = AT_FDCWD;
    fd_ring_init(walk->fts_fd_cache, -1);

    const name_list roots = up_to_null(names);
    if (!fts_path_grow(*walk, first_path_size(roots), nullptr) || !add_first_nodes(*walk, roots) ||
        !fts_cycle_state_new(*walk)) {
        return nullptr;
    }
    if (fts_moves_process(*walk)) {
        remember_start_directory(*walk);
    }
    return walk.release();
}

int fts_close(FTS* walk) {
    const unique_walk owner{walk};
    unique_fd held{fts_moves_process(*walk) ? walk->fts_rfd : walk->fts_dir_fd};
    if (fts_moves_process(*walk) && !fts_return_to_start(*walk)) {
        return -1;
    }
    return held ? close(held.release()) : 0;
}
