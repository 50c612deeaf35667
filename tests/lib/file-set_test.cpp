#include <gtest/gtest.h>

#include "lib/file-set.h"
#include "tests/support/intercept.h"
#include "tests/support/scratch.h"

namespace {

class file_set : public in_scratch_directory {
protected:
    file_set() {
        fs::create_directories("dir/sub");
        write_file("dir/f");
        fs::create_hard_link("dir/f", "dir/sub/f");
        file = status_of("dir/f");
    }

    static unique_hash_table new_set(hash_function hash, hash_equal_function equal) {
        return unique_hash_table{file_set_create(7, hash, equal)};
    }

    struct stat file {};
};

TEST_F(file_set, the_test_for_equality_decides_which_names_are_one_member) {
    const struct {
        const char* name;
        bool same_entry, same_text;
    } cases[] = {
        {"dir/f", true, true},
        {"dir//f/", true, false},
        {"./dir/f", true, false},
        {"dir/sub/f", false, false},
    };
    const auto entries = new_set(file_triple_hash_by_inode, file_triple_equal);
    const auto texts = new_set(file_triple_hash_by_inode, file_triple_equal_name);
    file_set_record(entries.get(), std::string{"dir/f"}.c_str(), file);
    file_set_record(texts.get(), "dir/f", file);
    for (const auto& [name, same_entry, same_text] : cases) {
        EXPECT_EQ(file_set_contains(entries.get(), name, file), same_entry) << name;
        EXPECT_EQ(file_set_contains(texts.get(), name, file), same_text) << name;
        file_set_record(entries.get(), name, file);
    }
    EXPECT_EQ(hash_entry_count(*entries), 2U);
}

TEST_F(file_set, another_file_under_the_same_name_is_another_member) {
    struct stat other_inode = file;
    other_inode.st_ino += uint64_t{11} << 32U; // In the same one of eleven buckets.
    struct stat other_device = file;
    other_device.st_dev += uint64_t{1} << 32U;
    for (const hash_equal_function equal : {file_triple_equal, file_triple_equal_name}) {
        const auto set = new_set(file_triple_hash, equal);
        for (const struct stat& status : {file, other_inode, other_device}) {
            EXPECT_FALSE(file_set_contains(set.get(), "dir/f", status));
            file_set_record(set.get(), "dir/f", status);
            EXPECT_TRUE(file_set_contains(set.get(), "dir/f", status));
        }
    }
}

TEST_F(file_set, a_null_set_stays_empty) {
    file_set_record(nullptr, "dir/f", file);
    EXPECT_FALSE(file_set_contains(nullptr, "dir/f", file));
}

TEST_F(file_set, a_table_that_cannot_take_the_record_ends_the_program) {
    const auto set = new_set(file_triple_hash_by_inode, file_triple_equal_name);
    file_set_record(set.get(), "a", file);
    EXPECT_EXIT(
        {
            const auto failure = failing_call("malloc", ENOMEM, {.after = 2});
            file_set_record(set.get(), "b", file);
        },
        testing::ExitedWithCode(1), "memory exhausted");
}

TEST(file_hash, is_the_same_on_every_machine) {
    EXPECT_EQ(string_hash_rot9("ab", 79), 71U);
    EXPECT_EQ(string_hash_rot9("\xff\1\1\1\1", 4000000000), 134484465U);
    const file_triple triple{"a", (uint64_t{1} << 32U) + 3, 0};
    EXPECT_EQ(file_triple_hash_by_inode(&triple, 7), 0U);
    EXPECT_EQ(file_triple_hash(&triple, 7), 2U);
}

} // namespace
