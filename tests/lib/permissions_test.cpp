/*
 * Sets, copies and detects access control lists on real files in a scratch directory and compares
 * the lists and modes that result. Calls to acl_get_file and acl_set_file are linked to the
 * wrappers here, which either fail with an error a test has chosen or go on to libacl. The fixture
 * prepares one file and one directory with further entries, and the tests read them back as text
 * through acl_of.
 */
#include <string>
#include <type_traits>

#include <acl/libacl.h>
#include <fcntl.h>

#include <gmock/gmock.h>

#include "lib/permissions.h"
#include "tests/support/intercept.h"
#include "tests/support/outcome.h"
#include "tests/support/scratch.h"

extern "C" {
acl_t __real_acl_get_file(const char* name, acl_type_t type);
acl_t __wrap_acl_get_file(const char* name, acl_type_t type);
int __real_acl_set_file(const char* name, acl_type_t type, acl_t acl);
int __wrap_acl_set_file(const char* name, acl_type_t type, acl_t acl);
}

// The linker's wrap option sends calls of acl_get_file here, while the __real_ name still reaches
// libacl. A null pointer is how that function reports failure, as -1 is for acl_set_file below.
acl_t __wrap_acl_get_file(const char* name, acl_type_t type) {
    return intercepted_call::fails("acl_get_file") ? nullptr : __real_acl_get_file(name, type);
}

int __wrap_acl_set_file(const char* name, acl_type_t type, acl_t acl) {
    return intercepted_call::fails("acl_set_file") ? -1 : __real_acl_set_file(name, type, acl);
}

namespace {

using unique_acl = owned<std::remove_pointer_t<acl_t>, acl_free>;

// Written just as acl_of prints a list, so one string serves as input and as expected result. The
// mask r-x is what a mode shows as group bits, so the list agrees with the 0750 passed by the
// copying test.
constexpr const char* EXTENDED = "u::rwx,u:12345:r--,g::r-x,m::r-x,o::---";

// A fatal assertion leaves just the function it stands in, so the fixture's constructor runs on
// after a failure here.
void give_acl(const char* name, acl_type_t type) {
    const unique_acl acl{acl_from_text(EXTENDED)};
    ASSERT_EQ(acl_set_file(name, type, acl.get()), 0) << strerror(errno);
}

// Numeric IDs keep the text independent of the user database, where 12345 need not exist. A
// directory without a default list gives an empty text.
std::string acl_of(const char* name, acl_type_t type = ACL_TYPE_ACCESS) {
    const unique_acl acl{acl_get_file(name, type)};
    const owned<char, acl_free> text{
        acl_to_any_text(acl.get(), nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS)};
    return text.get();
}

class permissions : public in_scratch_directory {
protected:
    permissions() {
        for (const char* name : {"plain", "extended", "target"}) {
            write_file(name);
        }
        give_acl("extended", ACL_TYPE_ACCESS);
        fs::create_directory("directory");
        give_acl("directory", ACL_TYPE_DEFAULT);
    }
};

TEST_F(permissions, a_mode_replaces_every_further_entry_and_brings_its_special_bits) {
    // No file is called "unused", so success shows that the descriptor was taken and not the name.
    const unique_fd file{open("extended", O_RDONLY)};
    EXPECT_EQ(acl_set_from_mode_quiet("unused", file.get(), S_IFREG | 04751), 0);
    // The mode 4751 becomes rwx, r-x and --x, with the leading 4 as the set-user-ID bit. The entry
    // for user 12345 and the mask are gone.
    EXPECT_EQ(acl_of("extended"), "u::rwx,g::r-x,o::--x");
    EXPECT_EQ(mode_of("extended"), 04751U);

    // With -1 for a descriptor the name is used. A directory must lose its default list too, or
    // new files in it would still inherit the old entries.
    EXPECT_EQ(acl_set_from_mode_quiet("directory", -1, S_IFDIR | 01770), 0);
    EXPECT_EQ(acl_of("directory", ACL_TYPE_DEFAULT), "");
    EXPECT_EQ(mode_of("directory"), 01770U);
}

TEST_F(permissions, only_missing_support_falls_back_to_a_plain_mode) {
    for (const int error : {EBUSY, EINVAL, ENOSYS, ENOTSUP, EIO}) {
        ASSERT_EQ(chmod("target", 0644), 0);
        // The failure lasts until the end of the round. The first four errors count as missing
        // support and the mode becomes 0600, while EIO is returned and leaves 0644 in place.
        const auto failure = failing_call("acl_set_file", error);
        EXPECT_EQ(error_of(acl_set_from_mode_quiet("target", -1, 0600)), error == EIO ? EIO : 0);
        EXPECT_EQ(mode_of("target"), error == EIO ? 0644U : 0600U);
    }
}

TEST_F(permissions, a_copy_carries_the_entries_the_special_bits_and_the_default_list) {
    const unique_fd source{open("extended", O_RDONLY)};
    const unique_fd target{open("target", O_RDONLY)};
    EXPECT_EQ(acl_copy_quiet("unused", source.get(), "unused", target.get(), S_IFREG | 04750), 0);
    EXPECT_EQ(acl_of("target"), EXTENDED);
    EXPECT_EQ(mode_of("target"), 04750U);

    fs::create_directory("copy");
    EXPECT_EQ(acl_copy_quiet("directory", -1, "copy", -1, S_IFDIR | 0755), 0);
    EXPECT_EQ(acl_of("copy", ACL_TYPE_DEFAULT), EXTENDED);
}

TEST_F(permissions, a_copy_that_loses_entries_fails_but_still_sets_the_mode) {
    // A source whose list cannot be read for want of support is treated as having none, but EIO
    // there leaves the target at 0600. Once the source is read, the mode is set even if the list
    // is not. ENOTSUP on the target is harmless for "plain", whose mode says everything, and a
    // failure for "extended", whose named user would be lost.
    const struct {
        const char *source, *call;
        int error, result;
        mode_t mode;
    } cases[] = {
        {"plain", "acl_get_file", ENOTSUP, 0, 0750},
        {"plain", "acl_get_file", EIO, ACL_SOURCE_FAILED, 0600},
        {"plain", "acl_set_file", ENOTSUP, 0, 0750},
        {"plain", "acl_set_file", EIO, ACL_TARGET_FAILED, 0750},
        {"extended", "acl_set_file", ENOTSUP, ACL_TARGET_FAILED, 0750},
    };
    for (const auto& [source, call, error, result, mode] : cases) {
        SCOPED_TRACE(testing::Message() << source << ' ' << call << ' ' << error);
        ASSERT_EQ(chmod("target", 0600), 0);
        const auto failure = failing_call(call, error);
        EXPECT_EQ(acl_copy_quiet(source, -1, "target", -1, S_IFREG | 0750), result);
        // Success says nothing about errno, so it is compared just for the failing rows.
        EXPECT_TRUE(result == 0 || errno == error);
        EXPECT_EQ(mode_of("target"), mode);
    }
}

TEST_F(permissions, a_failure_is_reported_against_the_file_at_fault) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(set_mode_acl_reporting("target", -1, 0600), 0);
    EXPECT_EQ(set_mode_acl_reporting("a", -1, 0600), -1);
    EXPECT_EQ(copy_acl_reporting("b", -1, "target", -1, 0600), ACL_SOURCE_FAILED);
    EXPECT_EQ(copy_acl_reporting("plain", -1, "c", -1, 0600), ACL_TARGET_FAILED);
    // The expression must match the whole output, so the successful first call has to print
    // nothing. The part before the first colon is left open because it holds the program's name.
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::MatchesRegex(
                    "[^:]*: setting permissions for 'a': No such file or directory\n"
                    "[^:]*: 'b': No such file or directory\n"
                    "[^:]*: preserving permissions for 'c': No such file or directory\n"));
}

TEST_F(permissions, a_file_with_further_entries_is_told_from_one_without) {
    fs::create_symlink("extended", "link");
    EXPECT_EQ(file_has_extended_acl("extended", status_of("extended")), 1);
    EXPECT_EQ(file_has_extended_acl("plain", status_of("plain")), 0);
    // The link leads to the file with further entries, yet the answer is 0 because the link itself
    // is judged.
    EXPECT_EQ(file_has_extended_acl("link", status_of("link")), 0);
    // procfs keeps no lists, which counts as having none and not as an error.
    EXPECT_EQ(file_has_extended_acl("/proc/version", status_of("/proc/version")), 0);
    // A missing file has no status to pass, so that of "plain" stands in and the error has to come
    // from looking up the list.
    EXPECT_EQ(error_of(file_has_extended_acl("missing", status_of("plain"))), ENOENT);
}

} // namespace
