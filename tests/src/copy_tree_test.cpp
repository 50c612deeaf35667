// Directories, links, special files and moves.
#include <sys/sysmacros.h>

#include "src/copy_sets.h"
#include "tests/src/copy_fixture.h"

namespace {

using tree = copy_test;

// Follows the links it meets inside a tree, where TREES keeps them as links: with f=1, d/l->../f
// arrives as the plain file e/l=1.
constexpr option RECURSIVE = SET<&copy_options::copy_recursively>;
// Follows a link that is itself an argument but none below it: m->d is copied as the directory e,
// while d/l->x stays a link although there is no x.
constexpr option ARGS_ONLY = SET<&copy_options::deref_policy, DEREF_ARGS_ONLY>;

// One bad entry does not stop its siblings: d/b->x leads nowhere and fails the copy, yet d/c after
// it still arrives. A verbose run names a directory when it makes one, so merging d into an
// existing e reports only 'd/f' -> 'e/f'. When opendir fails, e has already been made and stays
// behind empty.
TEST_F(tree, directories_are_copied_with_all_that_they_hold) {
    // clang-format off
    check({
        {"d/ d/f=1 d/l->f d/p| d/s/ d/s/g=2", {TREES}, "d e",
         "d/ d/f=1 d/l->f d/p| d/s/ d/s/g=2 e/ e/f=1 e/l->f e/p| e/s/ e/s/g=2", ""},
        {"d/ d/f=1 e/ e/f=2 e/g=3", {TREES, VERBOSE}, "d e", "d/ d/f=1 e/ e/f=1 e/g=3",
         "'d/f' -> 'e/f'"},
        {"d/ d/f=1", {TREES, VERBOSE}, "d/ e", "d/ d/f=1 e/ e/f=1", "'d/' -> 'e'\n'd/f' -> 'e/f'"},
        {"d/ d/l->x m->d", {RECURSIVE, ARGS_ONLY}, "m e", "d/ d/l->x e/ e/l->x m->d", ""},
        {"d/ d/l->../f f=1", {RECURSIVE}, "d e", "d/ d/l->../f e/ e/l=1 f=1", ""},
        {"d/ d/f=1", {TREES, HARD_LINK}, "d e", "d/ d/f=1 e/ e/f==d/f", ""},
        {"d/ d/a=1 d/b->x d/c=3", {RECURSIVE}, "d e", "d/ d/a=1 d/b->x d/c=3 e/ e/a=1 e/c=3",
         "cannot stat 'd/b': No such file or directory [failed]"},
        {"d/", {TREES}, "d x/e", nullptr,
         "cannot create directory 'x/e': No such file or directory [failed]"},
        {"d/", {TREES}, "d e", "d/ e/",
         "cannot access 'd': Input/output error [failed]", "opendir"},
        // Only files are spared by a "no": directories are merged.
        {"d/ d/f=1 d/g=2 e/ e/g=3", {TREES, SET<&copy_options::prompt_policy, PROMPT_ALWAYS_NO>},
         "d e", "d/ d/f=1 d/g=2 e/ e/f=1 e/g=3", ""},
    });
    // clang-format on
}

// The copy into itself is noticed only after the new directory exists, so d/e/ remains in the
// first row and d/e/e/ in the second. A followed link is refused when it leads back to a directory
// still being copied: d/s/up->.. is d itself, and e/s/ arrives without it. Naming d twice in one
// run is refused under TREES, while RECURSIVE alone makes two full copies.
TEST_F(tree, no_copy_goes_round_in_a_circle) {
    // clang-format off
    check({
        {"d/", {TREES}, "d d/e", "d/ d/e/",
         "cannot copy a directory, 'd', into itself, 'd/e' [failed] [into itself]"},
        {"d/ d/e/", {TREES, KEEP_LINKS}, "d d/e", "d/ d/e/ d/e/e/",
         "cannot copy a directory, 'd', into itself, 'd/e' [failed] [into itself]"},
        {"d/ d/s/ d/s/up->..", {RECURSIVE}, "d e", "d/ d/s/ d/s/up->.. e/ e/s/",
         "cannot copy cyclic symbolic link 'd/s/up' [failed]"},
        {"d/", {TREES}, "d e d f", "d/ e/",
         "will not create hard link 'f' to directory 'e' [failed]"},
        {"d/", {RECURSIVE}, "d e d f", "d/ e/ f/", ""},
    });
    // clang-format on
}

// Links are found by the file's identity and not by its name, so a and the followed l->a end up as
// x and y of one file. An old y has to go before the link can take its name, hence "removed 'y'".
// In the row with {0, 1} only the first read fails: x stays empty, and b is then read afresh into
// y=1 instead of being linked to that x.
TEST_F(tree, hard_links_among_the_sources_are_kept_on_request) {
    // clang-format off
    check({
        {"d/ d/a=1 d/b==d/a", {TREES}, "d e", "d/ d/a=1 d/b==d/a e/ e/a=1 e/b=1", ""},
        {"d/ d/a=1 d/b==d/a", {TREES, KEEP_LINKS}, "d e", "d/ d/a=1 d/b==d/a e/ e/a=1 e/b==e/a",
         ""},
        {"a=1 l->a", {KEEP_LINKS}, "a x l y", "a=1 l->a x=1 y==x", ""},
        {"a=1 b==a y=2", {KEEP_LINKS, VERBOSE}, "a x b y", "a=1 b==a x=1 y==x",
         "'a' -> 'x'\n'b' -> 'y'\nremoved 'y'"},
        {"a=1", {KEEP_LINKS}, "a x a ./x", "a=1 x=1", ""},
        {"a=1", {KEEP_LINKS}, "a x a no/x", "a=1 x=1",
         "cannot create hard link 'no/x' to 'x': No such file or directory [failed]"},
        // A copy that failed is not linked to, and a refusal does not make one forgotten.
        {"a=1 b==a", {KEEP_LINKS}, "a x b y", "a=1 b==a x= y=1",
         "error reading 'a': Input/output error [failed]", "read", EIO, {0, 1}},
        {"a=1 d/", {KEEP_LINKS}, "a x a d a y", "a=1 d/ x=1 y==x",
         "cannot overwrite directory 'd' with non-directory [failed]"},
    });
    // clang-format on
}

// A symbolic link stores the source name as given, and a relative name is resolved from the link's
// own directory. So a may be linked as d/../y, which is in the current directory, but not as d/x,
// while the absolute /dev/null works from d/z too. A hard link to l leads to a, unless NO_DEREF
// asks for l itself.
TEST_F(tree, links_are_made_in_place_of_copies) {
    // clang-format off
    check({
        {"a=1 l->a", {HARD_LINK}, "l x", "a=1 l->a x==a", ""},
        {"a=1 l->a", {HARD_LINK, NO_DEREF}, "l x", "a=1 l->a x==l", ""},
        {"a=1 x=2", {HARD_LINK}, "a x", nullptr,
         "cannot create hard link 'x' to 'a': File exists [failed]"},
        {"a=1 d/", {SYMLINK}, "a x a d/../y /dev/null d/z", "a=1 d/ d/z->/dev/null x->a y->a", ""},
        {"a=1 d/", {SYMLINK}, "a d/x", nullptr,
         "'d/x': can make relative symbolic links only in current directory [failed]"},
        {"a=1 x=2", {SYMLINK}, "a x", nullptr,
         "cannot create symbolic link 'x' to 'a': File exists [failed]"},
        {"l->a", {NO_DEREF}, "l x", nullptr,
         "cannot read symbolic link 'l': Input/output error [failed]", "readlinkat"},
        {"l->a", {NO_DEREF}, "l x", nullptr,
         "cannot create symbolic link 'x': Input/output error [failed]", "symlink"},
        {"p|", {}, "p d/x", nullptr,
         "cannot create fifo 'd/x': No such file or directory [failed]"},
    });
    // clang-format on
}

TEST_F(tree, a_device_is_made_anew_or_read) {
    // This part needs no privilege, so it comes before the skip, which ends the test for ordinary
    // users.
    start_run({INSTALLING});
    EXPECT_EQ(copy("/dev/null", "read"), "");
    // The device was read to its end, which for /dev/null comes at once, and so left an empty
    // regular file.
    EXPECT_EQ(describe_tree(), "read=");

    SKIP_UNLESS_ROOT("makes a device");
    start_run();
    EXPECT_EQ(copy("/dev/null", "made"), "");
    // The usual mode 0666 of /dev/null, less a umask of 022, gives 0644.
    EXPECT_EQ(status_of("made").st_mode, S_IFCHR | 0644U);
    // Linux gives /dev/null the major number 1 and the minor number 3.
    EXPECT_EQ(status_of("made").st_rdev, makedev(1, 3));
    EXPECT_EQ(copy("/dev/null", "made"), "cannot create special file 'made': File exists [failed]");
}

// The rows marked settled leave the caller no source to remove. Renaming one hard link onto
// another does nothing by POSIX rules, so for b==a the name a is unlinked instead. Moving l->a
// onto a is refused, since a would become a link to itself, but moving it onto b, another name of
// the same file, is fine. The second "a d" in one run gets a warning and counts as settled instead
// of failing again.
TEST_F(tree, a_move_renames) {
    // clang-format off
    check({
        {"a=1 b=2", {MOVING, VERBOSE}, "a b", "b=1", "'a' -> 'b' [settled]"},
        {"d/ d/f=1 e=2", {MOVING, BACKUPS, VERBOSE}, "d e", "e/ e/f=1 e~=2",
         "'d' -> 'e' (backup: 'e~') [settled]"},
        {"a=1 d/", {MOVING, BACKUPS}, "a d", "d=1 d~/", "[settled]"},
        {"a=1 b==a", {MOVING, VERBOSE}, "a b", "b=1", "removed 'a' [settled]"},
        {"a=1 b==a", {MOVING, VERBOSE, SET<&copy_options::prompt_policy, PROMPT_ALWAYS_NO>}, "a b",
         nullptr, "[settled]"},
        {"a=1 b==a", {MOVING}, "a b", nullptr,
         "cannot remove 'a': Input/output error [failed]", "unlink"},
        {"a=1 b==a", {MOVING}, "a ./a", nullptr, "'a' and './a' are the same file [failed]"},
        {"a=1 b==a l->a", {MOVING}, "l a", nullptr, "'l' and 'a' are the same file [failed]"},
        {"a=1 b==a l->a", {MOVING}, "l b", "a=1 b->a", "[settled]"},
        {"a=1 b=2", {MOVING, CREATED_SET}, "a c b c", "b=2 c=1",
         "[settled]\nwill not overwrite just-created 'c' with 'b' [failed]"},
        {"a=1 d/", {MOVING, seen_sources_init}, "a d a d", nullptr,
         "cannot overwrite directory 'd' with non-directory [failed]\n"
         "warning: source file 'a' specified more than once [settled]"},
        {"d/ e/ e/f=1", {MOVING}, "d e", nullptr,
         "cannot move 'd' to 'e': Directory not empty [failed]", "rename", ENOTEMPTY},
    });
    // clang-format on
}

// Nothing is marked settled here, as the source is still in place. The old target is removed and
// not written through: b becomes 1 while c, its other name, keeps 2. Hard links within d survive
// the copy without KEEP_LINKS. If the target cannot be removed, nothing is copied.
TEST_F(tree, a_move_to_another_device_copies_and_leaves_the_source_to_the_caller) {
    // clang-format off
    check({
        {"a=1 b=2 c==b", {MOVING}, "a b", "a=1 b=1 c=2", "", "rename", EXDEV},
        {"d/ d/a=1 d/b==d/a e/", {MOVING}, "d e", "d/ d/a=1 d/b==d/a e/ e/a=1 e/b==e/a",
         "", "rename", EXDEV},
        {"d/ e/ e/f=1", {MOVING}, "d e", nullptr,
         "inter-device move failed: 'd' to 'e'; unable to remove target: "
         "Directory not empty [failed]", "rename", EXDEV},
    });
    // clang-format on

    make_tree("a=1 b==a");
    start_run({MOVING});
    // It has a name so that it lives to the end of the test; a temporary would be gone before the
    // first copy.
    const auto other_device = failing_call("rename", EXDEV);
    EXPECT_EQ(copy("a", "x"), "");
    // Does the caller's part of the move. From here on b is the file's only name, so its link
    // count no longer hints at an earlier copy.
    ASSERT_EQ(unlink("a"), 0);
    EXPECT_EQ(copy("b", "x"), "");
    EXPECT_EQ(copy("b", "y"), "");
    // The run still knew b as the file already copied to x, and linked y to that copy instead of
    // making a second one.
    EXPECT_EQ(status_of("y").st_ino, status_of("x").st_ino);
}

} // namespace
