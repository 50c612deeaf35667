/*
 * Holds what a run remembers about files: one map from inode and device to the first name recorded
 * for them, and two file sets that live in the options. inode_map_init must run before the map is
 * used and inode_map_destroy ends its use; between them, remember, lookup and forget share the one
 * table. The map owns its entries and their names.
 */
#include "src/copy_sets.h"

#include <cassert>
#include <cstdlib>

#include <sys/stat.h>

#include "lib/alloc.h"
#include "lib/file-set.h"
#include "lib/hash-table.h"

namespace {

constexpr size_t INODE_MAP_SIZE_HINT = 103;
constexpr size_t FILE_SET_SIZE_HINT = 61;

struct inode_map_entry {
    ino_t inode;
    dev_t device;
    char* name;
};

hash_chain_table* inode_map = nullptr;

// Only the inode is hashed: with 103 buckets, inode 1000 falls into bucket 73 on every device.
// inode_map_equal then tells the devices apart.
size_t inode_map_hash(const void* entry, size_t bucket_count) {
    return static_cast<size_t>(static_cast<const inode_map_entry*>(entry)->inode % bucket_count);
}

bool inode_map_equal(const void* first, const void* second) {
    const auto& a = *static_cast<const inode_map_entry*>(first);
    const auto& b = *static_cast<const inode_map_entry*>(second);
    return a.inode == b.inode && a.device == b.device;
}

void inode_map_entry_free(void* entry) {
    free(static_cast<inode_map_entry*>(entry)->name);
    free(entry);
}

hash_chain_table& the_inode_map() {
    // Catches a use before inode_map_init or after inode_map_destroy, where assertions are
    // enabled.
    assert(inode_map != nullptr);
    return *inode_map;
}

} // namespace

void inode_map_init() {
    inode_map = hash_table_create(INODE_MAP_SIZE_HINT, nullptr, inode_map_hash, inode_map_equal,
                                  inode_map_entry_free);
    if (inode_map == nullptr) {
        die_memory_exhausted();
    }
}

void inode_map_destroy() {
    hash_table_destroy(inode_map);
    inode_map = nullptr;
}

// Returns null if the file is new to the map, or else the earlier name, which is not replaced. The
// name is duplicated, so the caller keeps its own. A returned name belongs to the map and lasts
// until the entry is forgotten or the map destroyed.
const char* inode_map_remember(const char* name, ino_t inode, dev_t device) {
    if (const char* const earlier = inode_map_lookup(inode, device)) {
        return earlier;
    }
    auto* const entry = static_cast<inode_map_entry*>(alloc_or_die(sizeof(inode_map_entry)));
    *entry = {.inode = inode, .device = device, .name = strdup_or_die(name)};
    // The lookup above has ruled out an equal entry, so null can only mean that memory ran out.
    if (hash_add(the_inode_map(), entry) == nullptr) {
        die_memory_exhausted();
    }
    return nullptr;
}

const char* inode_map_lookup(ino_t inode, dev_t device) {
    // The name stays null, since neither hash nor comparison looks at it.
    const inode_map_entry probe{.inode = inode, .device = device};
    const auto* const entry = static_cast<inode_map_entry*>(hash_find(the_inode_map(), &probe));
    return entry != nullptr ? entry->name : nullptr;
}

void inode_map_forget(ino_t inode, dev_t device) {
    const inode_map_entry probe{.inode = inode, .device = device};
    // A pair that was never remembered is passed over. A removed entry is no longer the table's,
    // so it is freed here.
    if (void* const entry = hash_remove(the_inode_map(), &probe)) {
        inode_map_entry_free(entry);
    }
}

void created_set_init(copy_options& options) {
    options.created_set = file_set_create(FILE_SET_SIZE_HINT, file_triple_hash, file_triple_equal);
}

void created_set_record(const copy_options& options, const char* dst_name) {
    struct stat status {};
    // lstat records a destination that is a symbolic link as itself, not as its target. Without a
    // set, or if the status cannot be read, nothing is recorded or reported.
    if (options.created_set != nullptr && lstat(dst_name, &status) == 0) {
        file_set_record(options.created_set, dst_name, status);
    }
}

void seen_sources_init(copy_options& options) {
    options.seen_sources =
        file_set_create(FILE_SET_SIZE_HINT, file_triple_hash_by_inode, file_triple_equal);
}
