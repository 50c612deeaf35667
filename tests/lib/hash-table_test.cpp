/*
 * Drives the chained hash table with numbers whose bucket can be worked out by hand, so that
 * growth, order and chain lengths can be stated exactly. The fixture owns the entries and starts
 * with a table of 11 buckets; create() replaces it where a test needs another size or tuning. The
 * free callback logs its entries, which separates what the table released from what it gave back.
 * Failures of malloc and calloc are injected to check that the contents survive them.
 */
#include <array>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include <gmock/gmock.h>

#include "lib/hash-table.h"
#include "tests/support/intercept.h"
#include "tests/support/scratch.h"

namespace {

using testing::ElementsAre;

// The entries are numbers, and each is its own hash, so a test can aim at a bucket.
size_t value_of(const void* entry) {
    return *static_cast<const size_t*>(entry);
}

// With the starting 11 buckets, 2, 13 and 24 all fall into bucket 2, which is how the tests build
// chains.
size_t number_hash(const void* entry, size_t bucket_count) {
    return value_of(entry) % bucket_count;
}

bool number_equal(const void* a, const void* b) {
    // The table has to settle equal addresses itself; calling this for them fails the test.
    EXPECT_NE(a, b) << "an entry was compared with itself";
    return value_of(a) == value_of(b);
}

std::vector<size_t> freed;

void note_freed(void* entry) {
    freed.push_back(value_of(entry));
}

// The final true makes a size hint count buckets rather than entries: a hint of 100 gives 101
// buckets, not 127.
constexpr hash_resize_tuning SHRINKING{0.3F, 0.5F, 0.8F, 2.0F, true};

class hash_table : public testing::Test {
protected:
    hash_table() {
        std::iota(numbers.begin(), numbers.end(), 0);
        create(0);
    }

    void create(size_t hint, const hash_resize_tuning* tuning = nullptr) {
        table.reset(hash_table_create(hint, tuning, number_hash, number_equal, note_freed));
        // Cleared after the reset, since releasing the previous table may log entries of its own.
        freed.clear();
    }

    void add(std::initializer_list<size_t> values) {
        for (const size_t value : values) {
            ASSERT_EQ(hash_add(*table, &numbers[value]), &numbers[value]);
        }
    }

    std::vector<size_t> in_order() const {
        EXPECT_TRUE(hash_consistent(*table));
        std::vector<size_t> values;
        for (void* entry = hash_first(*table); entry != nullptr; entry = hash_next(*table, entry)) {
            values.push_back(value_of(entry));
        }
        return values;
    }

    std::set<size_t> contents() const {
        const std::vector<size_t> values = in_order();
        return {values.begin(), values.end()};
    }

    std::array<size_t, 1000> numbers{};
    // Declared after the numbers so that it is destroyed first: note_freed() still reads the
    // entries at that point.
    unique_hash_table table;
};

TEST_F(hash_table, a_size_hint_becomes_a_prime_with_room_to_spare) {
    const std::pair<size_t, size_t> cases[] = {{0, 11},  {9, 11},   {10, 13},   {16, 23},  {20, 29},
                                               {61, 79}, {97, 127}, {100, 127}, {103, 131}};
    // A hint is divided by 0.8, cut to an integer and raised to the next prime, with 11 as the
    // least: 9 gives 11.25 and so 11, 20 gives 25 and so 29.
    for (const auto& [hint, buckets] : cases) {
        create(hint);
        EXPECT_EQ(hash_bucket_count(*table), buckets) << hint;
    }
    create(100, &SHRINKING);
    EXPECT_EQ(hash_bucket_count(*table), 101U);
}

TEST_F(hash_table, creation_refuses_bad_tunings_and_impossible_sizes) {
    const hash_resize_tuning unusable[] = {
        {0.0F, 1.0F, 0.95F, 2.0F}, {0.0F, 1.0F, 0.1F, 2.0F},  {0.0F, 1.0F, 0.8F, 1.05F},
        {0.0F, 1.5F, 0.8F, 2.0F},  {-0.1F, 1.0F, 0.8F, 2.0F}, {0.3F, 0.35F, 0.8F, 2.0F},
        {0.75F, 1.0F, 0.8F, 2.0F},
    };
    for (const hash_resize_tuning& tuning : unusable) {
        create(0, &tuning);
        EXPECT_FALSE(table) << &tuning - unusable;
    }
    // SIZE_MAX divided by 0.8 no longer fits a size_t; a third of it does, but the bytes for so
    // many buckets do not.
    for (const size_t hint : {SIZE_MAX, SIZE_MAX / 3}) {
        create(hint);
        EXPECT_FALSE(table);
    }
    for (const char* call : {"malloc", "calloc"}) {
        const auto failure = failing_call(call, ENOMEM);
        create(0);
        EXPECT_FALSE(table);
    }
}

TEST_F(hash_table, grows_when_a_new_entry_finds_four_fifths_of_the_buckets_in_use) {
    // Consecutive numbers take a bucket each, so 9 of 11 are now in use, above the limit of 8.8.
    // Growth waits for an entry that is really new: the twin of 8 is matched first and leaves the
    // size alone.
    add({0, 1, 2, 3, 4, 5, 6, 7, 8});
    size_t twin = 8;
    void* match = nullptr;
    EXPECT_EQ(hash_insert_unique_alias(*table, &twin, &match), 0);
    EXPECT_EQ(match, &numbers[8]);
    EXPECT_EQ(hash_add(*table, &twin), &numbers[8]);
    EXPECT_EQ(hash_bucket_count(*table), 11U);

    std::set<size_t> sizes;
    for (size_t value = 9; value < 130; ++value) {
        add({value});
        sizes.insert(hash_bucket_count(*table));
    }
    EXPECT_THAT(sizes, ElementsAre(17, 23, 37, 53, 73, 103, 149, 211));
}

TEST_F(hash_table, agrees_with_a_plain_set_while_it_grows_shrinks_and_memory_fails) {
    create(0, &SHRINKING);
    std::minstd_rand random;
    const auto sometimes = [&] { return random() % 8 == 0 ? ENOMEM : 0; };
    const auto change = [&](bool filling, size_t probe) {
        // The failures last only for this one call. The probe is a copy, so a removal has to find
        // its entry by value.
        const intercepted_call nodes{"malloc", sometimes};
        const intercepted_call arrays{"calloc", sometimes};
        return filling ? hash_add(*table, &numbers[probe]) : hash_remove(*table, &probe);
    };
    std::set<size_t> expected;
    for (const bool filling : {true, false, true, false}) {
        for (int step = 0; step < 1200; ++step) {
            const size_t value = random() % 200 * 5;
            ASSERT_EQ(hash_find(*table, &value) != nullptr, expected.contains(value));
            const void* const result = change(filling, value);
            if (!filling) {
                ASSERT_EQ(result, expected.erase(value) == 1 ? &numbers[value] : nullptr);
            } else if (result != nullptr) {
                expected.insert(value);
            }
        }
        EXPECT_EQ(contents(), expected);
        EXPECT_EQ(hash_bucket_count(*table) > 100, filling);
    }
    EXPECT_TRUE(freed.empty());
}

TEST_F(hash_table, a_resize_that_runs_out_of_nodes_puts_every_entry_back) {
    // Of these, only 1 and 80 share one of 79 buckets; all the rest share one of 11.
    const std::set<size_t> values{1, 80, 0, 11, 22, 33, 44, 55};
    for (int nodes = 0; nodes < 4; ++nodes) {
        create(61);
        add({1, 80, 0, 11, 22, 33, 44, 55});
        // Five of the six multiples of 11 need a node in the small table. One is freed by 80,
        // which gets a bucket of its own there, so four come from malloc, and failing any of them
        // must undo the move.
        const auto failure = failing_call("malloc", ENOMEM, {.after = nodes, .times = 1});
        EXPECT_FALSE(hash_resize(*table, 0));
        EXPECT_EQ(hash_bucket_count(*table), 79U);
        EXPECT_EQ(contents(), values);
    }
    EXPECT_TRUE(hash_resize(*table, 0));
    EXPECT_EQ(hash_longest_chain(*table), 6U);
    EXPECT_EQ(contents(), values);
}

TEST_F(hash_table, a_tuning_spoilt_after_creation_gives_way_to_the_default) {
    hash_resize_tuning tuning{};
    hash_tuning_reset(tuning);
    create(0, &tuning);
    tuning.grow_when_above = 0.01F;
    // Were 0.01 obeyed, a single bucket in use would exceed the limit of 0.11 and the second entry
    // would already make the table grow.
    add({0, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(hash_bucket_count(*table), 11U);
    add({9});
    EXPECT_EQ(hash_bucket_count(*table), 17U);
}

TEST_F(hash_table, every_way_of_listing_goes_bucket_by_bucket) {
    EXPECT_EQ(hash_first(*table), nullptr);
    add({10, 2, 13, 24, 0});
    // A newcomer goes right behind the head of its chain, so 24 comes before 13.
    EXPECT_THAT(in_order(), ElementsAre(0, 2, 24, 13, 10));

    std::array<void*, 6> entries{};
    EXPECT_EQ(hash_collect(*table, std::span{entries}.first(3)), 3U);
    EXPECT_THAT(entries,
                ElementsAre(&numbers[0], &numbers[2], &numbers[24], nullptr, nullptr, nullptr));
    EXPECT_EQ(hash_collect(*table, entries), 5U);
    const auto is_not = [](void* entry, void* unwanted) { return entry != unwanted; };
    // The count covers the entries before the one that stops the walk: 0 and 2, but not 24.
    EXPECT_EQ(hash_for_each(*table, is_not, &numbers[24]), 2U);
}

TEST_F(hash_table, stored_entries_are_freed_once_and_removed_ones_never) {
    add({2, 13, 24, 5});
    EXPECT_EQ(hash_remove(*table, &numbers[2]), &numbers[2]);
    EXPECT_EQ(hash_used_bucket_count(*table), 2U);
    hash_clear_all(*table);
    // Removing 2 made 24 the head of its chain; clearing frees the rest of a chain before its
    // head.
    EXPECT_THAT(freed, ElementsAre(13, 24, 5));
    EXPECT_TRUE(in_order().empty());

    // The nodes were kept for reuse.
    const auto failure = failing_call("malloc", ENOMEM, {.times = 1});
    add({1, 12, 23});
    // Bucket 1 now holds three entries and has used up the two spare nodes, so a fourth needs
    // malloc.
    EXPECT_EQ(hash_insert_unique(*table, &numbers[34], nullptr), -1);
    freed.clear();
    table.reset();
    EXPECT_THAT(freed, ElementsAre(1, 23, 12));
}

TEST_F(hash_table, by_default_entries_are_told_apart_by_address) {
    table.reset(hash_table_create(0, nullptr, nullptr, nullptr, nullptr));
    numbers.fill(7);
    add({0, 11, 12});
    EXPECT_EQ(hash_entry_count(*table), 3U);
    EXPECT_EQ(hash_find(*table, &numbers[22]), nullptr);
}

TEST_F(hash_table, statistics_describe_the_chains) {
    create(61);
    add({1, 80, 5});
    char* text = nullptr;
    size_t size = 0;
    FILE* const stream = open_memstream(&text, &size);
    hash_print_stats(*table, stream);
    fclose(stream);
    EXPECT_EQ(take_string(text), "# entries:         3\n"
                                 "# buckets:         79\n"
                                 "# buckets used:    2 (2.53%)\n"
                                 "max bucket length: 2\n");
    ++table->entry_count;
    EXPECT_FALSE(hash_consistent(*table));
}

TEST_F(hash_table, misuse_is_caught) {
    EXPECT_DEATH(std::ignore = hash_add(*table, nullptr), "entry != nullptr");
    table->hash_fn = [](const void*, size_t bucket_count) { return bucket_count; };
    EXPECT_DEATH(add({1}), "index < table.bucket_count");
}

TEST(string_hash, takes_bytes_as_unsigned_and_wraps_at_32_bits) {
    EXPECT_EQ(string_hash_31("", 1000), 0U);
    // (97 * 31 + 98) * 31 + 99 is 96354, and modulo 1000 that leaves 354.
    EXPECT_EQ(string_hash_31("abc", 1000), 354U);
    EXPECT_EQ(string_hash_31("\xff", 1000), 255U);
    // The full sum is 111884630714, which leaves 215481018 modulo 2 to the 32; that is already
    // below the bucket count.
    EXPECT_EQ(string_hash_31("zzzzzzz", 4000000000), 215481018U);
}

} // namespace
