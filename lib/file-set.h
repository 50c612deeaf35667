// Sets that remember files by name, inode and device. A set is a hash table of triples.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/stat.h>

#include "lib/hash-table.h"

struct file_triple {
    const char* name; // Owned, once the triple is in a set.
    uint64_t inode;
    uint64_t device;
};

// An empty set, with one of the two hash functions below and one of the two tests for equality.
// Ends the program when memory runs out: going on with a null set would forget every file.
[[nodiscard]] hash_chain_table* file_set_create(size_t size_hint, hash_function hash_fn,
                                                hash_equal_function equal_fn);

// Adds the file, with a copy of its name, unless it is there or the set is null. Ends the program
// when memory runs out.
void file_set_record(hash_chain_table* set, const char* name, const struct stat& status);

// A null set contains nothing.
[[nodiscard]] bool file_set_contains(const hash_chain_table* set, const char* name,
                                     const struct stat& status);

// Only the second brings different spellings of one name together to be compared.
[[nodiscard]] size_t file_triple_hash(const void* triple, size_t bucket_count);
[[nodiscard]] size_t file_triple_hash_by_inode(const void* triple, size_t bucket_count);

// One file under one directory entry, however that is spelt. Ends the program, as same_entry_name
// does, when a parent directory cannot be examined.
[[nodiscard]] bool file_triple_equal(const void* a, const void* b);

// One file under names that are the same byte for byte.
[[nodiscard]] bool file_triple_equal_name(const void* a, const void* b);

void file_triple_free(void* triple);

// A value below `bucket_count`. The same on every machine.
[[nodiscard]] size_t string_hash_rot9(const char* text, size_t bucket_count);
