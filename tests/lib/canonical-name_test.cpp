#include <string>

#include <gtest/gtest.h>

#include "lib/canonical-name.h"
#include "tests/support/intercept.h"
#include "tests/support/outcome.h"
#include "tests/support/scratch.h"

namespace {

class canonical_name : public in_scratch_directory {
protected:
    canonical_name() {
        fs::create_directories("d/e");
        write_file("d/f");
        fs::create_symlink("d/e", "relative");
        fs::create_symlink(root / "d", "d/e/absolute");
        fs::create_symlink("d/new", "dangling");
    }

    // The result with "@" for the working directory, or the name of the error.
    std::string resolve(const std::string& name, canon_mode mode) const {
        std::string result = text_or_error(canonical_file_name(name.c_str(), mode));
        return result.starts_with(root.native()) ? result.replace(0, root.native().size(), "@")
                                                 : result;
    }
};

TEST_F(canonical_name, each_mode_asks_for_its_share_of_the_name_to_exist) {
    fs::create_symlink(".", "dot");
    fs::create_symlink("self", "self");
    fs::create_symlink("two", "one");
    fs::create_symlink("three", "two");
    fs::create_symlink("one", "three");
    const struct {
        const char *name, *all, *parents, *none;
    } cases[] = {
        {"", "ENOENT", "ENOENT", "ENOENT"},
        {".", "@", "@", "@"},
        {"///", "/", "/", "/"},
        {"/../..", "/", "/", "/"},
        {"d//./e/../e/", "@/d/e", "@/d/e", "@/d/e"},
        {"d/new//", "ENOENT", "@/d/new", "@/d/new"},
        {"d/new/x", "ENOENT", "ENOENT", "@/d/new/x"},
        {"new/../relative", "ENOENT", "ENOENT", "@/d/e"},
        {"d/f/", "ENOTDIR", "ENOTDIR", "@/d/f"},
        {"d/f/..", "ENOTDIR", "ENOTDIR", "@/d"},
        {"relative/../f", "@/d/f", "@/d/f", "@/d/f"},
        {"relative/absolute/f", "@/d/f", "@/d/f", "@/d/f"},
        {"dot/dot/dot/d", "@/d", "@/d", "@/d"},
        {"dangling", "ENOENT", "@/d/new", "@/d/new"},
        {"self", "ELOOP", "ELOOP", "@/self"},
        {"one/x", "ELOOP", "ELOOP", "@/one/x"},
    };
    for (const auto& [name, all, parents, none] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(resolve(name, CANON_ALL_EXIST), all);
        EXPECT_EQ(resolve(name, CANON_PARENTS_EXIST), parents);
        EXPECT_EQ(resolve(name, CANON_NONE_EXIST), none);
    }
}

TEST_F(canonical_name, links_can_be_left_as_they_are) {
    EXPECT_EQ(resolve("relative/./absolute", CANON_ALL_EXIST | CANON_NO_LINKS),
              "@/relative/absolute");
    EXPECT_EQ(resolve("dangling", CANON_ALL_EXIST | CANON_NO_LINKS), "ENOENT");
    EXPECT_EQ(resolve("relative/../x", CANON_NONE_EXIST | CANON_NO_LINKS), "@/x");
}

TEST_F(canonical_name, a_link_that_grows_for_ever_is_a_loop_after_forty_expansions) {
    fs::create_symlink("x/y", "x");
    const auto runaway = failing_call("readlinkat", ENOMEM, {.after = 100});
    EXPECT_EQ(resolve("x", CANON_ALL_EXIST), "ELOOP");
    EXPECT_EQ(runaway.count(), 40);

    std::string expanded = "@/x";
    for (int expansion = 0; expansion < 40; ++expansion) {
        expanded += "/y";
    }
    EXPECT_EQ(resolve("x", CANON_NONE_EXIST), expanded);
}

TEST_F(canonical_name, a_component_of_any_length_comes_back_whole) {
    const std::string component(5000, 'c');
    EXPECT_EQ(resolve("relative/" + component, CANON_NONE_EXIST), "@/d/e/" + component);
    EXPECT_EQ(resolve(component, CANON_PARENTS_EXIST), "ENAMETOOLONG");
}

TEST_F(canonical_name, failures_keep_their_error) {
    EXPECT_EQ(resolve("d", CANON_PARENTS_EXIST | CANON_NONE_EXIST), "EINVAL");
    EXPECT_EQ(text_or_error(canonical_file_name(nullptr, CANON_ALL_EXIST)), "EINVAL");
    for (const int error : {EIO, ENOMEM}) {
        const auto failure = failing_call("readlinkat", error);
        EXPECT_EQ(resolve("relative", CANON_PARENTS_EXIST), strerrorname_np(error));
        EXPECT_EQ(resolve("relative", CANON_NONE_EXIST), error == EIO ? "@/relative" : "ENOMEM");
    }
    const auto failure = failing_call("getcwd", EACCES);
    EXPECT_EQ(resolve("d", CANON_NONE_EXIST), "EACCES");
}

} // namespace
