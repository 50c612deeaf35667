
#include <gtest/gtest.h>

#include "lib/file-name.h"
#include "lib/program-name.h"
#include "tests/support/intercept.h"
#include "tests/support/scratch.h"

namespace {

using file_name = in_scratch_directory;

TEST_F(file_name, names_come_apart_whatever_their_slashes) {
    const struct {
        const char *name, *parent, *component;
        size_t bare_length;
    } cases[] = {
        {"a/b", "a", "b", 1},   {"a//bc//", "a", "bc//", 2},
        {"/a/b", "/a", "b", 1}, {"/a", "/", "a", 1},
        {"///a", "/", "a", 1},  {"a", ".", "a", 1},
        {"a/", ".", "a/", 1},   {"..", ".", "..", 2},
        {"/", "/", "", 0},      {"//", "/", "", 0},
        {"", ".", "", 0},
    };
    for (const auto& [name, parent, component, bare_length] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(take_string(parent_dir_or_die(name)), parent);
        EXPECT_EQ(last_component_of(name), name + strlen(name) - strlen(component));
        EXPECT_EQ(base_length(component), bare_length);
    }
    EXPECT_EQ(base_length("//"), 1U);
}

TEST_F(file_name, joining_leaves_one_slash_between_the_parts) {
    const struct {
        const char *directory, *name, *joined, *name_part;
    } cases[] = {
        {"a/b", "c", "a/b/c", "c"}, {"a/b//", "/c", "a/b/c", "/c"},
        {"/", "c", "/c", "c"},      {"//", "c", "//c", "c"},
        {"/", "//c", "/c", "/c"},   {"a/", "c/", "a/c/", "c/"},
        {"a", "", "a/", ""},        {"", "c", "c", "c"},
        {"", "/c", "c", "c"},
    };
    for (const auto& [directory, name, joined, name_part] : cases) {
        char* part = nullptr;
        const unique_malloc<char> result{path_join_or_die(directory, name, &part)};
        EXPECT_STREQ(result.get(), joined);
        EXPECT_EQ(part, result.get() + strlen(joined) - strlen(name_part)) << joined;
    }
}

TEST_F(file_name, without_memory_the_plain_forms_give_null_and_the_others_end_the_program) {
    const auto without_memory = [](char* (*make)()) {
        const auto failure = failing_call("malloc", ENOMEM);
        return unique_malloc<char>{make()};
    };
    EXPECT_FALSE(without_memory([] { return parent_dir_alloc("a/b"); }));
    EXPECT_FALSE(without_memory([] { return path_join("a", "b"); }));
    EXPECT_EXIT(without_memory([] { return parent_dir_or_die("a/b"); }), testing::ExitedWithCode(1),
                "memory exhausted");
    EXPECT_EXIT(without_memory([] { return path_join_or_die("a", "b"); }),
                testing::ExitedWithCode(1), "memory exhausted");
}

TEST_F(file_name, an_entry_is_the_same_when_its_directory_is) {
    fs::create_directory("a");
    fs::create_directory("other");
    fs::create_symlink("a", "alias");
    EXPECT_TRUE(same_entry_name("a/b/", "a//b"));
    EXPECT_TRUE(same_entry_name("a/b", "alias/b"));
    EXPECT_TRUE(same_entry_name("b", "a/../b"));
    EXPECT_FALSE(same_entry_name("a/b", "other/b"));
    EXPECT_FALSE(same_entry_name("missing/b", "missing/bb"));
}

TEST_F(file_name, a_missing_parent_ends_the_program_with_status_1) {
    EXPECT_EXIT(
        {
            failure_status = 7;
            std::ignore = same_entry_name("x/f", "y/f");
        },
        testing::ExitedWithCode(1), ": x: No such file or directory\n$");
}

} // namespace
