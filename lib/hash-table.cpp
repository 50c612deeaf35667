/*
 * A chained hash set in which the first entry of a bucket sits in the bucket array itself and only
 * the overflow needs nodes. Lookups and insertions share one search that yields a slot; entries
 * then go in through one routine and overflow nodes come out through another, which keeps them on
 * a spare list for reuse. A resize fills a second table header that takes over the spare list,
 * moves the entries across and copies the header back. A bucket whose head is empty must have no
 * overflow, since searches stop there.
 */
#include "lib/hash-table.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

#include "lib/hash-sizing.h"

namespace {

// The low bits of an allocated address are all alike.
constexpr int ALIGNMENT_BITS = 3;

constexpr uint32_t STRING_HASH_FACTOR = 31;

// The narrower scope exists for undoing a move, where all nodes must be free before a head needs
// one.
enum move_scope { MOVE_OVERFLOW_ONLY, MOVE_EVERYTHING };

// Where an entry is, or would go.
struct hash_slot {
    // Set even without a match, so that an insertion knows its bucket without hashing again.
    hash_node& head;
    hash_node* match;
    hash_node* before; // The link before the match; null when the match is the head.
};

std::span<hash_node> heads_of(const hash_chain_table& table) {
    return {table.buckets, table.buckets_end};
}

// The index holds only for the current bucket count, so an entry must be hashed anew for each
// table that it moves to.
hash_node& hash_bucket_of(const hash_chain_table& table, const void* entry) {
    const size_t index = table.hash_fn(entry, table.bucket_count);
    assert(index < table.bucket_count);
    return table.buckets[index];
}

hash_slot hash_find_slot(const hash_chain_table& table, const void* probe) {
    hash_node& head = hash_bucket_of(table, probe);
    hash_node* before = nullptr;
    hash_node* node = head.data != nullptr ? &head : nullptr;
    // The address is compared first, which spares the caller's function a call when the probe is
    // the stored entry itself.
    while (node != nullptr && node->data != probe && !table.equal_fn(probe, node->data)) {
        before = std::exchange(node, node->next);
    }
    return {head, node, before};
}

// `head` may be the end of the array, as it is after the last bucket; the result is then null.
void* first_entry_from(const hash_chain_table& table, const hash_node* head) {
    for (; head != table.buckets_end; ++head) {
        if (head->data != nullptr) {
            return head->data;
        }
    }
    return nullptr;
}

// Leaves the table as it is when that fails, and otherwise with no bucket in use.
bool allocate_buckets(hash_chain_table& table, size_t count) {
    // Zeroed memory makes every head empty. The entry count and the spare nodes are left alone,
    // because a resize carries them over.
    auto* const buckets = static_cast<hash_node*>(calloc(count, sizeof(hash_node)));
    if (buckets == nullptr) {
        return false;
    }
    table.buckets = buckets;
    table.buckets_end = buckets + count;
    table.bucket_count = count;
    table.used_bucket_count = 0;
    return true;
}

// Unlinks the node after `before`, keeps it as a spare, and returns its entry.
void* retire_next(hash_chain_table& table, hash_node& before) {
    // There must be a next node. With a chain H, A, B and a spare S, the chain becomes H, B and
    // the spares A, S. During a move `before` belongs to the old table while the node goes to the
    // new one.
    hash_node* const node = before.next;
    const hash_node content = std::exchange(*node, {nullptr, table.spare_nodes});
    table.spare_nodes = node;
    before.next = content.next;
    return content.data;
}

void free_spare_nodes(hash_chain_table& table) {
    while (table.spare_nodes != nullptr) {
        // The successor is read before the node is freed.
        free(std::exchange(table.spare_nodes, table.spare_nodes->next));
    }
}

// Puts the entry into its bucket. Cannot fail while the table has a spare node.
bool place(hash_chain_table& table, hash_node& head, void* entry) {
    if (head.data == nullptr) {
        head.data = entry;
        ++table.used_bucket_count;
        return true;
    }
    // The new entry goes right behind the head, so the chain need not be walked. Duplicates and
    // the entry count are the caller's business.
    hash_node* const node = table.spare_nodes != nullptr
                                ? std::exchange(table.spare_nodes, table.spare_nodes->next)
                                : static_cast<hash_node*>(malloc(sizeof(hash_node)));
    if (node == nullptr) {
        return false;
    }
    *node = {entry, head.next};
    head.next = node;
    return true;
}

// The overflow of each bucket goes first: every such entry brings its node along, so moving it
// cannot fail, and the nodes left over can carry the heads.
bool hash_move_entries(hash_chain_table& to, hash_chain_table& from, move_scope scope) {
    for (hash_node& head : heads_of(from)) {
        while (head.next != nullptr) {
            // The node becomes a spare of the target, and `place` takes it off again unless the
            // entry lands in an empty bucket. It then stays there for a later head.
            void* const entry = retire_next(to, head);
            place(to, hash_bucket_of(to, entry), entry);
        }
        if (head.data == nullptr || scope == MOVE_OVERFLOW_ONLY) {
            continue;
        }
        // On failure the head keeps its entry, so each entry is in exactly one of the two tables
        // and the move can be undone.
        if (!place(to, hash_bucket_of(to, head.data), head.data)) {
            return false;
        }
        head.data = nullptr;
        --from.used_bucket_count;
    }
    return true;
}

// The nodes that held the entries before all still exist; once they are back, they are enough.
void undo_move(hash_chain_table& table, hash_chain_table& abandoned) {
    // The table's own list is out of date: the other one began as its copy and has since gained
    // and lost nodes.
    table.spare_nodes = abandoned.spare_nodes;
    // The first pass frees the nodes of all chains before the second moves any head, which might
    // otherwise need a node still in use further on.
    const bool restored = hash_move_entries(table, abandoned, MOVE_OVERFLOW_ONLY) &&
                          hash_move_entries(table, abandoned, MOVE_EVERYTHING);
    assert(restored);
}

bool resize_by(hash_chain_table& table, float factor) {
    const std::optional<size_t> hint = hash_scaled_hint(table, factor);
    return hint && hash_resize(table, *hint);
}

void release_entry(const hash_chain_table& table, void* entry) {
    if (table.free_fn != nullptr) {
        table.free_fn(entry);
    }
}

} // namespace

hash_chain_table* hash_table_create(size_t size_hint, const hash_resize_tuning* tuning,
                                    hash_function hash_fn, hash_equal_function equal_fn,
                                    hash_free_function free_fn) {
    // The guard frees the header on the early returns. Members not named in the initializer become
    // zero, hence no entries and no spare nodes.
    unique_malloc<hash_chain_table> table{
        static_cast<hash_chain_table*>(malloc(sizeof(hash_chain_table)))};
    if (!table) {
        return nullptr;
    }
    *table = {
        .resize_tuning = tuning != nullptr ? tuning : &hash_default_tuning,
        .hash_fn = hash_fn != nullptr ? hash_fn : hash_default_hasher,
        .equal_fn = equal_fn != nullptr ? equal_fn : hash_default_equal,
        .free_fn = free_fn,
    };
    if (!hash_tuning_valid(*table)) {
        return nullptr;
    }
    const std::optional<size_t> count = hash_buckets_for(size_hint, *table->resize_tuning);
    return count && allocate_buckets(*table, *count) ? table.release() : nullptr;
}

void hash_table_destroy(hash_chain_table* table) {
    if (table == nullptr) {
        return;
    }
    for (hash_node& head : heads_of(*table)) {
        if (head.data != nullptr) {
            release_entry(*table, head.data);
        }
        while (head.next != nullptr) {
            release_entry(*table, retire_next(*table, head));
        }
    }
    // The list starts inside the table, so it must go before the table does. By now it also holds
    // all former overflow nodes.
    free_spare_nodes(*table);
    free(table->buckets);
    free(table);
}

void hash_clear_all(hash_chain_table& table) {
    for (hash_node& head : heads_of(table)) {
        // Entries leave their bucket before the free function sees them, but the counters are
        // stale until the loop ends. The nodes stay as spares.
        while (head.next != nullptr) {
            release_entry(table, retire_next(table, head));
        }
        if (head.data != nullptr) {
            release_entry(table, std::exchange(head.data, nullptr));
        }
    }
    table.used_bucket_count = 0;
    table.entry_count = 0;
}

void* hash_find(const hash_chain_table& table, const void* probe) {
    const hash_node* const match = hash_find_slot(table, probe).match;
    return match != nullptr ? match->data : nullptr;
}

void* hash_add(hash_chain_table& table, void* entry) {
    // Overwritten only when an equal entry is found; otherwise the new entry is the one held.
    void* held = entry;
    return hash_insert_unique(table, entry, &held) < 0 ? nullptr : held;
}

int hash_insert_unique(hash_chain_table& table, void* entry, void** match) {
    assert(entry != nullptr);
    const hash_slot slot = hash_find_slot(table, entry);
    if (slot.match != nullptr) {
        if (match != nullptr) {
            *match = slot.match->data;
        }
        return 0;
    }
    hash_node* head = &slot.head;
    // Growth comes before placing, so when it fails the table is as it was, without the entry. A
    // load of 9 buckets in 11 is about 0.82 and exceeds the default threshold of 0.8; 8 in 11 does
    // not.
    if (hash_is_crowded(table)) {
        if (!resize_by(table, table.resize_tuning->grow_by)) {
            return -1;
        }
        // The resize may have freed the old bucket array, and the first slot refers into it.
        const hash_slot after_growth = hash_find_slot(table, entry);
        assert(after_growth.match == nullptr);
        head = &after_growth.head;
    }
    if (!place(table, *head, entry)) {
        return -1;
    }
    ++table.entry_count;
    return 1;
}

int hash_insert_unique_alias(hash_chain_table& table, void* entry, void** match) {
    return hash_insert_unique(table, entry, match);
}

void* hash_remove(hash_chain_table& table, const void* probe) {
    const auto [head, match, before] = hash_find_slot(table, probe);
    if (match == nullptr) {
        return nullptr;
    }
    --table.entry_count;
    // An overflow entry leaves its bucket in use, so neither the bucket counter nor the size needs
    // attention.
    if (before != nullptr) {
        return retire_next(table, *before);
    }
    // The second entry moves up into the head, which must not be empty while a chain hangs from
    // it. Removing A from A, B, C leaves B in the head, followed by C.
    if (head.next != nullptr) {
        return std::exchange(head.data, retire_next(table, head));
    }
    void* const entry = std::exchange(head.data, nullptr);
    --table.used_bucket_count;
    if (hash_is_sparse(table) && !resize_by(table, table.resize_tuning->shrink_to)) {
        // Memory is short; give back what can be spared.
        free_spare_nodes(table);
    }
    return entry;
}

bool hash_resize(hash_chain_table& table, size_t size_hint) {
    const std::optional<size_t> count = hash_buckets_for(size_hint, *table.resize_tuning);
    // An empty optional equals no number, so an impossible size goes on to the failure below.
    if (count == table.bucket_count) {
        return true;
    }
    // The copy brings along the functions, the tuning, the entry count and the spare nodes; only
    // the buckets and their counter are replaced.
    hash_chain_table resized = table;
    if (!count || !allocate_buckets(resized, *count)) {
        return false;
    }
    if (!hash_move_entries(resized, table, MOVE_EVERYTHING)) {
        undo_move(table, resized);
        // Only the array is freed, since the nodes are back with the old table.
        free(resized.buckets);
        return false;
    }
    free(table.buckets);
    // Copying the header back keeps the table at its address, so the caller's pointer stays good.
    table = resized;
    return true;
}

void* hash_first(const hash_chain_table& table) {
    if (table.entry_count == 0) {
        return nullptr;
    }
    void* const first = first_entry_from(table, table.buckets);
    assert(first != nullptr);
    return first;
}

void* hash_next(const hash_chain_table& table, const void* entry) {
    const hash_node& head = hash_bucket_of(table, entry);
    // Entries are compared by address, so `entry` must be the stored pointer, not just an equal
    // one. The last of a chain falls out of the loop and leads to the next bucket in use.
    for (const hash_node* node = &head; node->next != nullptr; node = node->next) {
        if (node->data == entry) {
            return node->next->data;
        }
    }
    return first_entry_from(table, &head + 1);
}

size_t hash_default_hasher(const void* entry, size_t bucket_count) {
    // Rotating, unlike shifting, loses no bits. Addresses 0x1000 and 0x1008 become 512 and 513,
    // which in 11 buckets gives 6 and 7.
    return std::rotr(reinterpret_cast<uintptr_t>(entry), ALIGNMENT_BITS) % bucket_count;
}

bool hash_default_equal(const void* a, const void* b) {
    return a == b;
}

// The hash is reduced at each step, not just at the end. For "ab" and 11 buckets, 97 leaves 9,
// then 9 * 31 + 98 = 377 leaves 3. Empty text gives 0, and `bucket_count` must not be zero.
size_t string_hash_31(const char* text, size_t bucket_count) {
    uint32_t hash = 0;
    for (; *text != '\0'; ++text) {
        const uint32_t mixed = hash * STRING_HASH_FACTOR + static_cast<unsigned char>(*text);
        hash = static_cast<uint32_t>(mixed % bucket_count);
    }
    return hash;
}
