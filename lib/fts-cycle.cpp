/*
 * Notices when a walk comes back to a directory that it is still inside. Entering a directory
 * either records it or turns it into FTS_DC; leaving it takes the record out again. Walks with
 * FTS_LOGICAL or FTS_HASH_CYCLES keep a table of the active directories, keyed by device and
 * inode, which can name the repeated node. Other walks make do with a single probe, which only
 * tells that there is a cycle.
 */
#include "lib/fts-cycle.h"

#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "lib/cycle-check.h"
#include "lib/fts-options.h"
#include "lib/guards.h"
#include "lib/hash-table.h"

namespace {

constexpr size_t ACTIVE_DIRS_SIZE_HINT = 31;

struct active_dir {
    uint64_t device;
    uint64_t inode;
    // Borrowed from the walk: freeing the entry leaves the node alone.
    FTSENT* node;
};

size_t active_dir_hash(const void* entry, size_t bucket_count) {
    return static_cast<size_t>(static_cast<const active_dir*>(entry)->inode % bucket_count);
}

bool active_dir_equal(const void* a, const void* b) {
    const auto& first = *static_cast<const active_dir*>(a);
    const auto& second = *static_cast<const active_dir*>(b);
    return first.device == second.device && first.inode == second.inode;
}

// This also decides which member of fts_cycle_state is in use, so neither option may change
// between fts_cycle_state_new and fts_cycle_state_free.
bool uses_table(const FTS& walk) {
    return fts_has_option(walk, FTS_LOGICAL) || fts_has_option(walk, FTS_HASH_CYCLES);
}

void mark_cycle(FTSENT& directory, FTSENT* repeated) {
    directory.fts_info = FTS_DC;
    directory.fts_cycle = repeated;
}

bool enter_in_table(hash_chain_table& table, FTSENT& directory) {
    auto* const entry = static_cast<active_dir*>(malloc(sizeof(active_dir)));
    if (entry == nullptr) {
        return false;
    }
    *entry = {directory.fts_stat_buf.st_dev, directory.fts_stat_buf.st_ino, &directory};
    // The result is the new entry if it went in, an equal one that was there before, or null for
    // want of memory. An equal one belongs to a directory that is still being walked, hence the
    // cycle.
    const auto* const held = static_cast<active_dir*>(hash_add(table, entry));
    if (held == entry) {
        return true;
    }
    if (held != nullptr) {
        mark_cycle(directory, held->node);
    }
    free(entry);
    return held != nullptr;
}

void enter_in_probe(cycle_probe& probe, FTSENT& directory) {
    // Each root starts afresh. A table needs no such help: it is empty whenever a root is left.
    if (directory.fts_level == FTS_ROOTLEVEL) {
        cycle_check_reset(probe);
    }
    if (cycle_check(probe, directory.fts_stat_buf)) {
        // The probe cannot say which ancestor is repeated, so fts_cycle points to the node itself.
        mark_cycle(directory, &directory);
    }
}

} // namespace

bool fts_cycle_state_new(FTS& walk) {
    auto& state = walk.fts_cycle_state;
    if (uses_table(walk)) {
        state.active_dirs = hash_table_create(ACTIVE_DIRS_SIZE_HINT, nullptr, active_dir_hash,
                                              active_dir_equal, free);
        return state.active_dirs != nullptr;
    }
    state.probe = static_cast<cycle_probe*>(calloc(1, sizeof(cycle_probe)));
    return state.probe != nullptr;
}

void fts_cycle_state_free(FTS& walk) {
    if (uses_table(walk)) {
        hash_table_destroy(walk.fts_cycle_state.active_dirs);
    } else {
        free(walk.fts_cycle_state.probe);
    }
}

bool fts_enter_dir(FTS& walk, FTSENT& directory) {
    if (!uses_table(walk)) {
        enter_in_probe(*walk.fts_cycle_state.probe, directory);
    } else if (!enter_in_table(*walk.fts_cycle_state.active_dirs, directory)) {
        errno = ENOMEM;
        return false;
    }
    return true;
}

// Not for a node that fts_enter_dir made FTS_DC: it left no entry of its own, and the lookup by
// device and inode would take out that of the ancestor it repeats.
void fts_leave_dir(FTS& walk, const FTSENT& directory) {
    const struct stat& status = directory.fts_stat_buf;
    if (uses_table(walk)) {
        const active_dir probe{status.st_dev, status.st_ino};
        const unique_malloc<void> entry{hash_remove(*walk.fts_cycle_state.active_dirs, &probe)};
        assert(entry != nullptr);
    } else if (directory.fts_level > FTS_ROOTLEVEL) {
        cycle_check_climb(*walk.fts_cycle_state.probe, status, directory.fts_parent->fts_stat_buf);
    }
}
