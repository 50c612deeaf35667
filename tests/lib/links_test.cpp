/*
 * Checks the reading of symbolic links into allocated strings and the making of hard links that
 * may follow a symbolic one. Errors come from real files where these can cause them and are
 * injected otherwise.
 */
#include <string>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "lib/links.h"
#include "tests/support/intercept.h"
#include "tests/support/outcome.h"
#include "tests/support/scratch.h"

namespace {

using links = in_scratch_directory;

TEST_F(links, a_value_is_read_whole_whatever_its_length_and_the_hint) {
    for (const size_t length : {1U, 5U, 1023U, 1024U, 1025U, 2048U, 4095U}) {
        const std::string value(length, 'v');
        const std::string name = std::to_string(length);
        fs::create_symlink(value, name);
        EXPECT_EQ(text_or_error(readlink_at_alloc(AT_FDCWD, name.c_str())), value);
        // The hint is only a guess: one byte short must not truncate, and SIZE_MAX must not be
        // taken as a size to allocate.
        for (const size_t hint : {size_t{0}, length - 1, length, SIZE_MAX}) {
            EXPECT_EQ(text_or_error(read_link_alloc(name.c_str(), hint)), value);
        }
    }
}

TEST_F(links, reading_passes_errors_on_but_takes_a_range_error_as_a_call_for_room) {
    fs::create_symlink("value", "link");
    EXPECT_EQ(text_or_error(read_link_alloc("missing", 5)), "ENOENT");
    EXPECT_EQ(text_or_error(readlink_at_alloc(AT_FDCWD, ".")), "EINVAL");
    {
        // ERANGE is taken as a buffer that was too short, so the third attempt delivers the value.
        const auto failure = failing_call("readlinkat", ERANGE, {.times = 2});
        EXPECT_EQ(text_or_error(readlink_at_alloc(AT_FDCWD, "link")), "value");
    }
    const auto failure = failing_call("malloc", ENOMEM);
    EXPECT_EQ(text_or_error(read_link_alloc("link", 5)), "ENOMEM");
}

TEST_F(links, a_hard_link_follows_a_symbolic_one_only_when_asked) {
    write_file("file");
    fs::create_symlink("file", "link");
    ASSERT_EQ(link_at_follow(AT_FDCWD, "link", AT_FDCWD, "plain", 0), 0);
    ASSERT_EQ(link_at_follow(AT_FDCWD, "link", AT_FDCWD, "followed", AT_SYMLINK_FOLLOW), 0);
    EXPECT_EQ(status_of("plain").st_ino, status_of("link").st_ino);
    EXPECT_EQ(status_of("followed").st_ino, status_of("file").st_ino);
    EXPECT_EQ(error_of(link_at_follow(AT_FDCWD, "link", AT_FDCWD, "x", AT_EMPTY_PATH)), EINVAL);
}

TEST_F(links, following_is_emulated_where_the_kernel_refuses_it) {
    fs::create_directories("top/sub");
    write_file("top/sub/0");
    // Link n leads to n - 1 and thus needs n steps to reach the file 0. The targets are relative
    // to top/sub, not to the current directory.
    for (int length = 1; length <= 20; ++length) {
        fs::create_symlink(std::to_string(length - 1), "top/sub/" + std::to_string(length));
    }
    fs::create_symlink(root / "top/sub/2", "top/sub/absolute");
    fs::create_symlink("missing", "top/dangling");
    const unique_fd top{open("top", O_RDONLY)};
    const auto link_to = [&](const char* source, const char* target) {
        return error_of(link_at_follow(top.get(), source, AT_FDCWD, target, AT_SYMLINK_FOLLOW));
    };

    // One refusal has to switch the later calls to the emulation too: Linux itself would follow
    // the 20 links that give ELOOP below.
    const auto refusal = failing_call("linkat", EINVAL, {.times = 1});
    EXPECT_EQ(link_to("sub/19", "first"), 0);
    EXPECT_EQ(link_to("sub/absolute", "second"), 0);
    // The file itself, first and second.
    EXPECT_EQ(fs::hard_link_count("top/sub/0"), 3U);
    EXPECT_EQ(link_to("sub/20", "third"), ELOOP);
    EXPECT_EQ(link_to("dangling", "third"), ENOENT);
    EXPECT_EQ(link_to("sub/1", "first"), EEXIST);
}

} // namespace
