// How many buckets a hash table gets. The arithmetic is single-precision on purpose: rounding
// decides which prime comes next.
#pragma once

#include <cstddef>
#include <optional>

#include "lib/hash-table.h"

// The bucket count for a size hint. Nothing when no table can be that large.
[[nodiscard]] std::optional<size_t> hash_buckets_for(size_t size_hint,
                                                     const hash_resize_tuning& tuning);

// The size hint that asks for `factor` times the table's buckets. Nothing when it overflows.
[[nodiscard]] std::optional<size_t> hash_scaled_hint(const hash_chain_table& table, float factor);

// Whether the table's tuning can be used. One that cannot is replaced by the default.
bool hash_tuning_valid(hash_chain_table& table);

// Whether the table is due to grow, or to shrink. Its owner may have changed the tuning since the
// last time, so before either says yes it tests the tuning again.
[[nodiscard]] bool hash_is_crowded(hash_chain_table& table);
[[nodiscard]] bool hash_is_sparse(hash_chain_table& table);
