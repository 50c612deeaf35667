/*
 * Checks the listing of a directory in three orders against std::filesystem, and its behaviour
 * when reading fails. The names come end to end in one allocated block, each with its null, and an
 * empty name closes it.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/name-list.h"
#include "tests/support/intercept.h"
#include "tests/support/outcome.h"
#include "tests/support/scratch.h"

namespace {

using name_list = in_scratch_directory;
using names = std::vector<std::string>;

names listed(name_order order) {
    const unique_malloc<char> block{dir_names(".", order)};
    names result;
    for (const char* name = block.get(); *name != '\0'; name += strlen(name) + 1) {
        result.emplace_back(name);
    }
    return result;
}

TEST_F(name_list, an_empty_directory_gives_an_empty_block) {
    for (const name_order order : {NAMES_UNSORTED, NAMES_BY_NAME, NAMES_BY_INODE}) {
        EXPECT_EQ(text_or_error(dir_names(".", order)), "");
    }
}

TEST_F(name_list, every_name_comes_in_the_order_asked_for) {
    write_file("...");
    write_file(".hidden");
    // A byte above 127 tells an unsigned comparison, as std::string makes it, from a signed one.
    write_file("\xe4");
    // The lengths 255 down to 5 add up to 6630 characters for the block to hold.
    for (size_t length = 255; length > 0; length -= 5) {
        write_file(std::string(length, 'n'));
    }
    names expected;
    for (const auto& entry : fs::directory_iterator{"."}) {
        expected.push_back(entry.path().filename());
    }
    EXPECT_EQ(listed(NAMES_UNSORTED), expected);

    std::ranges::sort(expected);
    EXPECT_EQ(listed(NAMES_BY_NAME), expected);

    std::ranges::sort(expected, {}, [](const std::string& name) { return status_of(name).st_ino; });
    EXPECT_EQ(listed(NAMES_BY_INODE), expected);
}

TEST_F(name_list, a_failure_never_passes_for_a_shorter_list) {
    write_file("a");
    write_file("b");
    EXPECT_EQ(text_or_error(dir_names("a", NAMES_UNSORTED)), "ENOTDIR");
    for (const name_order order : {NAMES_UNSORTED, NAMES_BY_NAME}) {
        // Three reads succeed out of the four for ., .., a and b, so at least one name has been
        // read when the error comes.
        const auto failure = failing_call("readdir", EIO, {.after = 3});
        EXPECT_EQ(text_or_error(dir_names(".", order)), "EIO");
    }
}

} // namespace
