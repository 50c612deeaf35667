// A set of the caller's entries, which the table knows only through the functions that it is given.
// An entry is a pointer, never null and never copied. Running out of memory is reported, not fatal.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>

#include "lib/guards.h"

// Must return an index below `bucket_count`.
using hash_function = size_t (*)(const void* entry, size_t bucket_count);
using hash_equal_function = bool (*)(const void* probe, const void* stored);
using hash_free_function = void (*)(void* entry);
using hash_visitor = bool (*)(void* entry, void* context);

// When and how far a table changes size. The thresholds are the share of buckets in use; the
// factors apply to the bucket count.
struct hash_resize_tuning {
    float shrink_when_below;
    float shrink_to;
    float grow_when_above;
    float grow_by;
    bool size_is_buckets; // Size hints count buckets, not entries.
};

// Grows, and never shrinks.
inline constexpr hash_resize_tuning hash_default_tuning{
    .shrink_when_below = 0.0F,
    .shrink_to = 1.0F,
    .grow_when_above = 0.8F,
    .grow_by = 1.414F,
    .size_is_buckets = false,
};

void hash_tuning_reset(hash_resize_tuning& tuning);

// A link of a chain. The first link of each lies in the bucket array, with null data when empty.
struct hash_node {
    void* data;
    hash_node* next;
};

// For the table's own routines to read and write.
struct hash_chain_table {
    hash_node* buckets;
    hash_node* buckets_end;
    size_t bucket_count; // A prime, at least 11.
    size_t used_bucket_count;
    size_t entry_count;
    const hash_resize_tuning* resize_tuning;
    hash_function hash_fn;
    hash_equal_function equal_fn;
    hash_free_function free_fn;
    hash_node* spare_nodes;
};

// An empty table, or null for an unusable tuning, an impossible size or want of memory. Null for
// the tuning or either of the first two functions means its default. The tuning is not copied: it
// must outlive the table, which falls back on the default should it later turn unusable.
[[nodiscard]] hash_chain_table*
hash_table_create(size_t size_hint, const hash_resize_tuning* tuning, hash_function hash_fn,
                  hash_equal_function equal_fn, hash_free_function free_fn);

// Both hand every entry to the free function, if there is one. Destroying null does nothing; a
// cleared table keeps its memory.
void hash_table_destroy(hash_chain_table* table);
void hash_clear_all(hash_chain_table& table);

using unique_hash_table = owned<hash_chain_table, hash_table_destroy>;

// The stored entry that equals `probe`, or null.
[[nodiscard]] void* hash_find(const hash_chain_table& table, const void* probe);

// Stores `entry` unless an equal one is there, and returns whichever the table now holds. Null when
// memory ran out.
[[nodiscard]] void* hash_add(hash_chain_table& table, void* entry);

// 1: stored. 0: an equal entry is there, and is put in `*match` if asked for. -1: memory ran out.
[[nodiscard]] int hash_insert_unique(hash_chain_table& table, void* entry, void** match);
[[nodiscard]] int hash_insert_unique_alias(hash_chain_table& table, void* entry, void** match);

// Takes out the entry that equals `probe` and returns it, unfreed. Null when there is none.
void* hash_remove(hash_chain_table& table, const void* probe);

// Rebuilds the table for another size. On failure it keeps its size and all its entries.
[[nodiscard]] bool hash_resize(hash_chain_table& table, size_t size_hint);

// These go through the entries bucket by bucket; the table must not change meanwhile.
[[nodiscard]] void* hash_first(const hash_chain_table& table);
[[nodiscard]] void* hash_next(const hash_chain_table& table, const void* entry);

// Copies as many entries as fit, and returns their number.
size_t hash_collect(const hash_chain_table& table, std::span<void*> entries);

// Stops at the first entry that `visit` refuses, and returns the number that it accepted.
size_t hash_for_each(const hash_chain_table& table, hash_visitor visit, void* context);

[[nodiscard]] size_t hash_bucket_count(const hash_chain_table& table);
[[nodiscard]] size_t hash_used_bucket_count(const hash_chain_table& table);
[[nodiscard]] size_t hash_entry_count(const hash_chain_table& table);
[[nodiscard]] size_t hash_longest_chain(const hash_chain_table& table);

// Whether the table's counters agree with its chains.
[[nodiscard]] bool hash_consistent(const hash_chain_table& table);
void hash_print_stats(const hash_chain_table& table, FILE* stream);

// The defaults tell entries apart by address alone.
[[nodiscard]] size_t hash_default_hasher(const void* entry, size_t bucket_count);
[[nodiscard]] bool hash_default_equal(const void* a, const void* b);

// For hash functions over text. The same on every machine.
[[nodiscard]] size_t string_hash_31(const char* text, size_t bucket_count);
