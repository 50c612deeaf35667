/*
 * Decides when a hash table is due for resizing and turns a size hint into a prime number of
 * buckets. The thresholds compare used buckets, not entries, with a share of all buckets. For a
 * resize, hash_scaled_hint makes a hint from the present size, which hash_buckets_for converts
 * back into a count under the same tuning.
 */
#include "lib/hash-sizing.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr size_t FEWEST_BUCKETS = 11;
constexpr size_t MOST_BUCKETS = SIZE_MAX / sizeof(void*);

// A tuning keeps this far from the values at which a table would resize at every step, or never.
constexpr float MARGIN = 0.1F;
constexpr float LATEST_GROWTH = 0.9F;
constexpr float SMALLEST_GROWTH = 1.1F;

bool is_prime(size_t odd_number) {
    for (size_t divisor = 3; divisor * divisor <= odd_number; divisor += 2) {
        if (odd_number % divisor == 0) {
            return false;
        }
    }
    return true;
}

size_t next_prime_at_least(size_t number) {
    // Setting the lowest bit makes the start odd, as is_prime tries odd divisors only. From 20 the
    // search starts at 21, which 3 divides, and ends at 23.
    size_t candidate = std::max(number, FEWEST_BUCKETS) | 1U;
    while (!is_prime(candidate)) {
        candidate += 2;
    }
    return candidate;
}

std::optional<size_t> truncated(float size) {
    // The upper limit may round up to one past SIZE_MAX, so the comparison is strict. A NaN fails
    // both tests.
    if (size >= 0.0F && size < static_cast<float>(SIZE_MAX)) {
        return static_cast<size_t>(size);
    }
    return std::nullopt;
}

float share_of_buckets(const hash_chain_table& table, float share) {
    return static_cast<float>(table.bucket_count) * share;
}

bool is_above_threshold(const hash_chain_table& table) {
    return static_cast<float>(table.used_bucket_count) >
           share_of_buckets(table, table.resize_tuning->grow_when_above);
}

bool is_below_threshold(const hash_chain_table& table) {
    return static_cast<float>(table.used_bucket_count) <
           share_of_buckets(table, table.resize_tuning->shrink_when_below);
}

} // namespace

void hash_tuning_reset(hash_resize_tuning& tuning) {
    tuning = hash_default_tuning;
}

std::optional<size_t> hash_buckets_for(size_t size_hint, const hash_resize_tuning& tuning) {
    const std::optional<size_t> wanted =
        tuning.size_is_buckets ? size_hint
                               : truncated(static_cast<float>(size_hint) / tuning.grow_when_above);
    if (!wanted || *wanted > MOST_BUCKETS) {
        return std::nullopt;
    }
    const size_t count = next_prime_at_least(*wanted);
    // The search for a prime may have climbed past the limit, so it is tested again.
    return count <= MOST_BUCKETS ? std::optional{count} : std::nullopt;
}

std::optional<size_t> hash_scaled_hint(const hash_chain_table& table, float factor) {
    const hash_resize_tuning& tuning = *table.resize_tuning;
    const float buckets = share_of_buckets(table, factor);
    // Multiplying cancels the division in hash_buckets_for. With 11 buckets, factor 2 and
    // grow_when_above 0.8, 22 becomes the hint 17; that gives 21 again, and so 23 buckets.
    return truncated(tuning.size_is_buckets ? buckets : buckets * tuning.grow_when_above);
}

bool hash_tuning_valid(hash_chain_table& table) {
    const hash_resize_tuning& tuning = *table.resize_tuning;
    const float clear_of_shrinking = tuning.shrink_when_below + MARGIN;
    const bool grows_well = tuning.grow_when_above > MARGIN &&
                            tuning.grow_when_above < LATEST_GROWTH &&
                            tuning.grow_by > SMALLEST_GROWTH;
    const bool shrinks_well = tuning.shrink_when_below >= 0.0F && tuning.shrink_to <= 1.0F &&
                              tuning.shrink_to > clear_of_shrinking &&
                              tuning.grow_when_above > clear_of_shrinking;
    if (grows_well && shrinks_well) {
        return true;
    }
    table.resize_tuning = &hash_default_tuning;
    return false;
}

bool hash_is_crowded(hash_chain_table& table) {
    // If the tuning is rejected, hash_tuning_valid has already put the default in its place, and
    // the second test judges the table by that.
    return is_above_threshold(table) && (hash_tuning_valid(table) || is_above_threshold(table));
}

bool hash_is_sparse(hash_chain_table& table) {
    return is_below_threshold(table) && (hash_tuning_valid(table) || is_below_threshold(table));
}
