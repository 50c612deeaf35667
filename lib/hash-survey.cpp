// The routines of the hash table that go over all of it and change nothing.
#include <algorithm>
#include <cstdio>
#include <span>

#include "lib/hash-table.h"

namespace {

std::span<const hash_node> heads_of(const hash_chain_table& table) {
    return {table.buckets, table.buckets_end};
}

// The first node of a chain lies in the bucket array itself, so an empty bucket shows as a head
// without data and counts 0.
size_t chain_length(const hash_node& head) {
    size_t length = 0;
    for (const hash_node* node = &head; node != nullptr && node->data != nullptr;
         node = node->next) {
        ++length;
    }
    return length;
}

} // namespace

// Goes bucket by bucket and stops altogether at the first entry that the visitor refuses, which is
// not counted. The link to the next node is read after the visit, so the visitor must not remove
// or free nodes.
size_t hash_for_each(const hash_chain_table& table, hash_visitor visit, void* context) {
    size_t accepted = 0;
    for (const hash_node& head : heads_of(table)) {
        for (const hash_node* node = &head; node != nullptr && node->data != nullptr;
             node = node->next) {
            if (!visit(node->data, context)) {
                return accepted;
            }
            ++accepted;
        }
    }
    return accepted;
}

size_t hash_collect(const hash_chain_table& table, std::span<void*> entries) {
    const auto store = [](void* entry, void* context) {
        // The context is this call's own copy of the span, which shrinks from the front as it
        // fills. With 3 places for 5 entries, the fourth is refused and the result is 3.
        auto& room = *static_cast<std::span<void*>*>(context);
        if (room.empty()) {
            return false;
        }
        room.front() = entry;
        room = room.subspan(1);
        return true;
    };
    return hash_for_each(table, store, &entries);
}

size_t hash_bucket_count(const hash_chain_table& table) {
    return table.bucket_count;
}

size_t hash_used_bucket_count(const hash_chain_table& table) {
    return table.used_bucket_count;
}

size_t hash_entry_count(const hash_chain_table& table) {
    return table.entry_count;
}

size_t hash_longest_chain(const hash_chain_table& table) {
    size_t longest = 0;
    for (const hash_node& head : heads_of(table)) {
        longest = std::max(longest, chain_length(head));
    }
    return longest;
}

// Recounts everything from the chains and compares it with the counters kept in the table. Two
// buckets with chains of 1 and 3 must match 2 used buckets and 4 entries.
bool hash_consistent(const hash_chain_table& table) {
    size_t used_buckets = 0;
    size_t entries = 0;
    for (const hash_node& head : heads_of(table)) {
        used_buckets += head.data != nullptr ? 1 : 0;
        entries += chain_length(head);
    }
    return used_buckets == table.used_bucket_count && entries == table.entry_count;
}

void hash_print_stats(const hash_chain_table& table, FILE* stream) {
    const double percent_used = 100.0 * static_cast<double>(table.used_bucket_count) /
                                static_cast<double>(table.bucket_count);
    fprintf(stream, "# entries:         %zu\n", table.entry_count);
    fprintf(stream, "# buckets:         %zu\n", table.bucket_count);
    fprintf(stream, "# buckets used:    %zu (%.2f%%)\n", table.used_bucket_count, percent_used);
    // This figure is not stored, so printing it walks every chain.
    fprintf(stream, "max bucket length: %zu\n", hash_longest_chain(table));
}
