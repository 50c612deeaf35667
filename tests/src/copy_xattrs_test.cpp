// Extended attributes and access control lists, through the real libraries.
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/xattr.h>

#include "tests/src/copy_fixture.h"

namespace {

using xattrs = copy_test;

constexpr option KEEP_XATTRS = SET<&copy_options::keep_xattrs>;

// Returns void because ASSERT_EQ needs it; a failure leaves only this helper, and the test goes
// on. The name itself gets the attribute, even if it is a symbolic link.
void set_attribute(const char* file, const char* name, std::string_view value) {
    ASSERT_EQ(lsetxattr(file, name, value.data(), value.size(), 0), 0) << strerror(errno);
}

// Builds the string from the size, since lists are stored as binary data that may hold null bytes.
// A value longer than 256 bytes would read as "(none)", like a missing one.
std::string attribute(const char* file, const char* name) {
    char value[256];
    const ssize_t size = lgetxattr(file, name, value, sizeof value);
    return size < 0 ? "(none)" : std::string(value, static_cast<size_t>(size));
}

TEST_F(xattrs, are_copied_on_request_even_to_a_read_only_file) {
    // Comes before make_tree, so that the files belong to this user. Root could write to them
    // whatever their mode.
    const as_ordinary_user user;
    make_tree("d/ d/f=1");
    set_attribute("d", "user.note", "directory");
    set_attribute("d/f", "user.note", "file");
    // The owner may read but not write, and setting a user attribute needs write permission.
    ASSERT_EQ(chmod("d/f", 0466), 0);

    start_run({TREES, KEEP_XATTRS});
    EXPECT_EQ(copy("d", "e"), "");
    EXPECT_EQ(attribute("e", "user.note"), "directory");
    EXPECT_EQ(attribute("e/f", "user.note"), "file");
    // 0466 less the umask of 022 is 0444: the copy ends up read-only, although its attribute had
    // to be written.
    EXPECT_EQ(mode_of("e/f"), 0444U);

    start_run({INSTALLING});
    EXPECT_EQ(copy("d/f", "g"), "");
    EXPECT_EQ(attribute("g", "user.note"), "(none)");
}

TEST_F(xattrs, the_options_choose_which_failures_are_reported) {
    make_tree("a=1 p|");
    // Opening a FIFO for writing waits for a reader, so one is kept open; O_NONBLOCK lets this end
    // open without a writer.
    const unique_fd reader{open("p", O_RDONLY | O_NONBLOCK)};
    set_attribute("a", "user.note", "text");
    const auto outcome = [&](const std::vector<option>& changes, const char* destination) {
        start_run(changes);
        options.keep_xattrs = true;
        return copy("a", destination);
    };
    constexpr option FATAL = SET<&copy_options::keep_xattrs_failure_fatal>;
    constexpr option QUIET = SET<&copy_options::fewer_diagnostics>;

    // A FIFO refuses attributes of this kind,
    const std::string refusal = "setting attribute 'user.note' for 'p': Operation not permitted";
    EXPECT_EQ(outcome({}, "p"), refusal);
    EXPECT_EQ(outcome({QUIET}, "p"), "");
    // A fatal failure is reported even when fewer diagnostics are wanted.
    EXPECT_EQ(outcome({QUIET, FATAL}, "p"), refusal + " [failed]");

    // and this file system has none at all.
    EXPECT_EQ(outcome({}, "/proc/self/comm"), "");
}

TEST_F(xattrs, access_control_lists_are_kept_or_cleared_with_the_mode) {
    make_tree("d/ d/f=1");
    // The entry for user 4321 cannot be expressed in mode bits, so the list is stored as an
    // attribute of its own.
    const owned<std::remove_pointer_t<acl_t>, acl_free> acl{
        acl_from_text("u::rwx,u:4321:rw-,g::r--,m::rw-,o::---")};
    ASSERT_EQ(acl_set_file("d/f", ACL_TYPE_ACCESS, acl.get()), 0);
    // A default list does not act on d itself: files made in d later inherit it.
    ASSERT_EQ(acl_set_file("d", ACL_TYPE_DEFAULT, acl.get()), 0);
    const std::string stored = attribute("d/f", "system.posix_acl_access");

    start_run({TREES, KEEP_MODE});
    EXPECT_EQ(copy("d", "e"), "");
    EXPECT_EQ(attribute("e/f", "system.posix_acl_access"), stored);
    EXPECT_EQ(attribute("e", "system.posix_acl_default"), stored);

    start_run({INSTALLING});
    EXPECT_EQ(copy("d/f", "e/inheriting"), "");
    // A new file in e starts with the list that e hands down, so "(none)" shows that it was
    // cleared.
    EXPECT_EQ(attribute("e/inheriting", "system.posix_acl_access"), "(none)");
}

} // namespace
