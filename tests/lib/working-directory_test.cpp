/*
 * Checks changing to directories whose names exceed the system's limit, and saving the working
 * directory and returning to it. Deep trees are built one level at a time, and a directory is
 * recognised by its inode number, because its full name may be too long for ordinary calls.
 */
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "lib/chdir-long.h"
#include "lib/working-directory.h"
#include "tests/support/intercept.h"
#include "tests/support/outcome.h"
#include "tests/support/scratch.h"

// The linker's wrap option sends calls of openat64 to the __wrap_ function, which reaches the real
// one through the __real_ name.
extern "C" int __real_openat64(int directory, const char* name, int flags, mode_t mode);
extern "C" int __wrap_openat64(int directory, const char* name, int flags, mode_t mode);

// Asked to open "/", the emulator opens its directory of libraries instead.
int __wrap_openat64(int directory, const char* name, int flags, mode_t mode) {
    // On Linux /proc/self/root leads to the process's root directory, so the changed name still
    // means "/". Other names pass through untouched.
    const bool is_root = std::string_view{name} == "/";
    return __real_openat64(directory, is_root ? "/proc/self/root" : name, flags, mode);
}

namespace {

using working_directory = in_scratch_directory;

ino_t here() {
    return status_of(".").st_ino;
}

// Makes and enters directories until their relative name, which ends in a slash, has this length.
std::string dig(size_t length) {
    std::string name;
    while (name.size() < length) {
        // For 4095 this makes 39 components of 100 letters, 3939 characters with their slashes,
        // then one of 155 letters and a slash. Stopping at 200 keeps the last component from being
        // empty or longer than the 255 that a file name may have.
        const std::string component(length - name.size() > 200 ? 100 : length - name.size() - 1,
                                    'd');
        fs::create_directory(component);
        fs::current_path(component);
        name += component + "/";
    }
    return name;
}

TEST_F(working_directory, a_name_of_any_length_and_spelling_is_reached) {
    // PATH_MAX is 4096 with the terminator, so 4095 is the longest name that chdir takes itself.
    // 9000 needs more than two pieces.
    for (const size_t length : {4095U, 4096U, 4097U, 9000U}) {
        fs::current_path(root);
        const std::string deep = dig(length);
        const ino_t goal = here();
        const std::string absolute = root / deep;
        const std::string slashes(5000, '/');
        // The absolute name already starts with a slash, so these spellings have one, two and
        // three leading slashes. In the last one each run of slashes is longer than PATH_MAX by
        // itself.
        for (const std::string& name : {deep, deep.substr(0, length - 1), absolute, "/" + absolute,
                                        "//" + absolute, "." + slashes + deep + slashes}) {
            fs::current_path(root);
            EXPECT_EQ(error_of(chdir_long(name.c_str())), 0);
            EXPECT_EQ(here(), goal) << length << ' ' << name.substr(0, 10);
        }
    }
}

TEST_F(working_directory, a_failed_long_change_stays_where_it_was) {
    const std::string deep = dig(5000);
    fs::current_path(root);
    const struct {
        std::string name;
        int error;
    } cases[] = {
        {"", ENOENT},
        {deep + "missing", ENOENT},
        {std::string(300, 'x'), ENAMETOOLONG},
        {deep + std::string(4500, 'x'), ENAMETOOLONG},
        {"/" + std::string(4500, 'x'), ENAMETOOLONG},
        {"//" + std::string(4500, 'x'), ENAMETOOLONG},
    };
    for (const auto& [name, error] : cases) {
        EXPECT_EQ(error_of(chdir_long(name.c_str())), error) << name.size();
        // The directories of deep exist, so some rows fail only at the last component; even then
        // the working directory must be the one at the start.
        EXPECT_EQ(fs::current_path(), root);
    }
}

TEST_F(working_directory, a_saved_directory_is_found_again_after_a_rename) {
    fs::create_directory("before");
    fs::current_path("before");
    saved_cwd saved;
    ASSERT_EQ(cwd_save(saved), 0);
    EXPECT_EQ(fcntl(saved.desc.get(), F_GETFD), FD_CLOEXEC);
    fs::current_path(root);
    // After the rename the old name is useless, so the return has to go through the saved
    // descriptor.
    fs::rename("before", "after");
    EXPECT_EQ(cwd_restore(saved), 0);
    EXPECT_EQ(text_or_error(getcwd_or_die()), root / "after");

    const size_t while_saved = open_descriptor_count();
    cwd_release(saved);
    EXPECT_EQ(open_descriptor_count(), while_saved - 1);
}

TEST_F(working_directory, one_that_cannot_be_opened_is_saved_by_its_name_however_long) {
    dig(5000);
    const ino_t goal = here();
    // With open refused, saving falls back on the name. That has over 5000 characters, so
    // restoring must cope with more than chdir accepts.
    const auto failure = failing_call("open", EACCES);
    saved_cwd saved;
    ASSERT_EQ(cwd_save(saved), 0);
    fs::current_path(root);
    EXPECT_EQ(cwd_restore(saved), 0);
    EXPECT_EQ(here(), goal);

    // With neither a descriptor nor a name to be had, saving reports the error of getcwd.
    const auto nameless = failing_call("getcwd", ENOENT);
    EXPECT_EQ(error_of(cwd_save(saved)), ENOENT);
}

TEST_F(working_directory, only_exhausted_memory_is_fatal_when_asking_for_the_name) {
    fs::create_directory("gone");
    fs::current_path("gone");
    // Linux lets a process remove its own working directory; getcwd then fails with ENOENT, which
    // must come back as an ordinary error.
    fs::remove(root / "gone");
    EXPECT_EQ(text_or_error(getcwd_or_die()), "ENOENT");

    const auto failure = failing_call("getcwd", ENOMEM);
    EXPECT_EXIT(free(getcwd_or_die()), testing::ExitedWithCode(1), "memory exhausted");
}

} // namespace
