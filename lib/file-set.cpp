#include "lib/file-set.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "lib/alloc.h"
#include "lib/file-name.h"

namespace {

constexpr int NAME_HASH_ROTATION = 9;

const file_triple& as_triple(const void* entry) {
    return *static_cast<const file_triple*>(entry);
}

bool same_file(const file_triple& a, const file_triple& b) {
    return a.inode == b.inode && a.device == b.device;
}

} // namespace

hash_chain_table* file_set_create(size_t size_hint, hash_function hash_fn,
                                  hash_equal_function equal_fn) {
    hash_chain_table* const set =
        hash_table_create(size_hint, nullptr, hash_fn, equal_fn, file_triple_free);
    if (set == nullptr) {
        die_memory_exhausted();
    }
    return set;
}

void file_set_record(hash_chain_table* set, const char* name, const struct stat& status) {
    if (set == nullptr) {
        return;
    }
    auto* const triple = static_cast<file_triple*>(alloc_or_die(sizeof(file_triple)));
    *triple = {strdup_or_die(name), status.st_ino, status.st_dev};
    const void* const held = hash_add(*set, triple);
    if (held != triple) {
        file_triple_free(triple);
    }
    if (held == nullptr) {
        die_memory_exhausted();
    }
}

bool file_set_contains(const hash_chain_table* set, const char* name, const struct stat& status) {
    const file_triple probe{name, status.st_ino, status.st_dev};
    return set != nullptr && hash_find(*set, &probe) != nullptr;
}

size_t file_triple_hash(const void* triple, size_t bucket_count) {
    const file_triple& file = as_triple(triple);
    const uint64_t mixed = file.inode ^ string_hash_rot9(file.name, bucket_count);
    return static_cast<size_t>(mixed % bucket_count);
}

size_t file_triple_hash_by_inode(const void* triple, size_t bucket_count) {
    return static_cast<size_t>(as_triple(triple).inode % bucket_count);
}

bool file_triple_equal(const void* a, const void* b) {
    return same_file(as_triple(a), as_triple(b)) &&
           same_entry_name(as_triple(a).name, as_triple(b).name);
}

bool file_triple_equal_name(const void* a, const void* b) {
    return same_file(as_triple(a), as_triple(b)) &&
           strcmp(as_triple(a).name, as_triple(b).name) == 0;
}

void file_triple_free(void* triple) {
    free(const_cast<char*>(as_triple(triple).name));
    free(triple);
}

size_t string_hash_rot9(const char* text, size_t bucket_count) {
    uint32_t hash = 0;
    for (; *text != '\0'; ++text) {
        hash = std::rotl(hash, NAME_HASH_ROTATION) + static_cast<unsigned char>(*text);
    }
    return hash % bucket_count;
}
