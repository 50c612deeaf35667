/*
 * Decides from the type of file system whether two short cuts of the walk are worth taking. The
 * type comes from fstatfs on fts_dir_fd, so other walks than FTS_FD_RELATIVE ones get a plain no.
 * The answer about link counts is kept per device in fts_fs_kinds, which is created at the first
 * question; the one about inode order is worked out anew at each call.
 */
#include "lib/fts-file-system.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>

#include <linux/magic.h>
#include <sys/statfs.h>

#include "lib/fts-options.h"
#include "lib/hash-table.h"

namespace {

constexpr size_t FS_KINDS_SIZE_HINT = 13;
constexpr uint32_t UNKNOWN_TYPE = 0;

struct leaf_fs_entry {
    uint64_t device;
    bool is_reiserfs;
};

uint64_t device_of(const void* entry) {
    return static_cast<const leaf_fs_entry*>(entry)->device;
}

size_t leaf_fs_hash(const void* entry, size_t bucket_count) {
    return static_cast<size_t>(device_of(entry) % bucket_count);
}

bool leaf_fs_equal(const void* a, const void* b) {
    return device_of(a) == device_of(b);
}

// A failed fstatfs gives UNKNOWN_TYPE, which equals none of the magic numbers tested here. Link
// counts are then not relied on, while sorting by inode still goes ahead.
uint32_t current_type(const FTS& walk) {
    struct statfs status {};
    return fstatfs(walk.fts_dir_fd, &status) == 0 ? static_cast<uint32_t>(status.f_type)
                                                  : UNKNOWN_TYPE;
}

// What is known of the device, asking the kernel only the first time. Null for want of memory.
const leaf_fs_entry* look_up(const FTS& walk, hash_chain_table& known, uint64_t device) {
    // The device is enough for a probe, as neither the hash nor the comparison reads the flag.
    const leaf_fs_entry probe{device};
    if (const void* const found = hash_find(known, &probe)) {
        return static_cast<const leaf_fs_entry*>(found);
    }
    auto* const entry = static_cast<leaf_fs_entry*>(malloc(sizeof(leaf_fs_entry)));
    if (entry == nullptr) {
        return nullptr;
    }
    *entry = {device, current_type(walk) == REISERFS_SUPER_MAGIC};
    const void* const held = hash_add(known, entry);
    if (held == nullptr) {
        free(entry);
        return nullptr;
    }
    assert(held == entry);
    return entry;
}

} // namespace

bool fts_link_count_is_exact(FTS& walk, const FTSENT& directory) {
    if (!fts_has_option(walk, FTS_FD_RELATIVE)) {
        return false;
    }
    if (walk.fts_fs_kinds == nullptr) {
        walk.fts_fs_kinds =
            hash_table_create(FS_KINDS_SIZE_HINT, nullptr, leaf_fs_hash, leaf_fs_equal, free);
        if (walk.fts_fs_kinds == nullptr) {
            // Want of memory only costs the short cut, and the next call tries again.
            return false;
        }
    }
    // The kernel is asked about fts_dir_fd but the answer is filed under this device, so the two
    // must be on the same file system.
    const leaf_fs_entry* const entry =
        look_up(walk, *walk.fts_fs_kinds, directory.fts_stat_buf.st_dev);
    return entry != nullptr && entry->is_reiserfs;
}

bool fts_inode_order_pays(const FTS& walk) {
    if (!fts_has_option(walk, FTS_FD_RELATIVE)) {
        return false;
    }
    const uint32_t type = current_type(walk);
    return type != NFS_SUPER_MAGIC && type != TMPFS_MAGIC;
}
