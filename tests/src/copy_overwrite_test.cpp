// What may replace an existing destination, and what may not.
#include "src/copy_sets.h"
#include "tests/src/copy_fixture.h"

namespace {

using overwrite = copy_test;

constexpr option ONLY_IF_NEWER = SET<&copy_options::only_if_newer>;
constexpr option ASK = SET<&copy_options::prompt_policy, PROMPT_ASK>;
constexpr option FORCE = SET<&copy_options::unlink_after_failed_open>;

TEST_F(overwrite, contradictory_options_abort) {
    // The first entry wipes the defaults that start_run has set, the next two hold values outside
    // their enumerations, and the others combine options that exclude each other.
    const std::vector<option> cases[] = {
        {copy_options_clear},
        {SET<&copy_options::backup_type, static_cast<backup_kind>(-1)>},
        {SET<&copy_options::reflink_mode, static_cast<reflink_policy>(3)>},
        {HARD_LINK, SYMLINK},
        {SET<&copy_options::reflink_mode, REFLINK_ALWAYS>,
         SET<&copy_options::sparse_mode, SPARSE_NEVER>},
    };
    for (const auto& changes : cases) {
        start_run(changes);
        bool into_itself = false;
        // The statement runs in a child process, so the abort does not end the test program.
        EXPECT_DEATH(std::ignore = copy_path("a", "b", false, options, into_itself, nullptr),
                     "src/copy.*valid_options");
    }
}

// The extra names tell the ways apart. When "b" is written into, its hard link "c" changes with
// it; when "b" is removed first, "c" keeps the old 2. Likewise a link "l" either passes the data
// on to its target or is itself replaced by a file. Without copy_data an existing file keeps its
// content and a new one stays empty.
TEST_F(overwrite, a_destination_is_written_into_or_replaced_as_the_options_say) {
    // clang-format off
    check({
        {"a=1", {}, "a b", "a=1 b=1", ""},
        {"a=1 b=long c==b", {}, "a b", "a=1 b=1 c==b", ""},
        {"a=1 b=2 l->b", {}, "a l", "a=1 b=1 l->b", ""},
        {"a=1 b=2", {SET<&copy_options::copy_data, false>}, "a b a c", "a=1 b=2 c=", ""},
        {"a=1 b=2 c==b", {KEEP_LINKS}, "a b", "a=1 b=1 c=2", ""},
        {"a=1 b=2 c==b", {INSTALLING, VERBOSE}, "a b", "a=1 b=1 c=2", "removed 'b'\n'a' -> 'b'"},
        {"a=1 b=2 l->b", {INSTALLING}, "a l", "a=1 b=2 l=1", ""},
        {"b=2 l->x", {NO_DEREF}, "l b", "b->x l->x", ""},
        {"a=1 l->x", {INSTALLING}, "a l", "a=1 l=1", ""},
        {"a=1 l->x", {}, "a l", nullptr, "not writing through dangling symlink 'l' [failed]"},
        {"a=1 l->x", {SET<&copy_options::open_dangling_symlink>}, "a l", "a=1 l->x x=1", ""},
    });
    // clang-format on
}

// A null tree means that the refusal must come before anything has been changed. INSTALLING does
// not recurse, hence the omitted directory.
TEST_F(overwrite, unusable_names_are_refused) {
    // clang-format off
    check({
        {"b=2", {INSTALLING}, "a b", nullptr,
         "cannot stat 'a': No such file or directory [failed]"},
        {"a=1", {}, "a a/b", nullptr, "cannot stat 'a/b': Not a directory [failed]"},
        {"a=1", {}, "a b/", nullptr, "cannot create regular file 'b/': Not a directory [failed]"},
        {"d/", {INSTALLING}, "d b", nullptr, "omitting directory 'd' [failed]"},
        {"a=1 d/", {INSTALLING, BACKUPS}, "a d", nullptr,
         "cannot overwrite directory 'd' with non-directory [failed]"},
        {"b=2 d/", {TREES}, "d b", nullptr,
         "cannot overwrite non-directory 'b' with directory 'd' [failed]"},
        {"a=1 b=2", {INSTALLING}, "a b", nullptr,
         "cannot remove 'b': Input/output error [failed]", "unlink"},
    });
    // clang-format on
}

TEST_F(overwrite, no_way_of_copying_destroys_the_source) {
    // In each pair the destination is the source itself or a link on the way to it. Replacing "l"
    // would leave "m" dangling, and replacing "dl" would break the path "dl/g" before it could be
    // read.
    const std::pair<const char*, const char*> pairs[] = {
        {"f", "f"},    {"d/../f", "f"}, {"l", "f"},     {"l", "l"},    {"m", "l"},
        {"d/up", "l"}, {"abs", "l"},    {"dl/g", "dl"}, {"via", "dl"},
    };
    make_tree("f=1 l->f m->l d/ d/g=2 d/up->../m dl->d via->dl/g abs->" + (root / "l").string());
    const std::string before = describe_tree();
    for (const auto& changes : std::vector<std::vector<option>>{
             {INSTALLING}, {INSTALLING, BACKUPS}, {NUMBERED}, {INSTALLING, SYMLINK}}) {
        for (const auto& [source, destination] : pairs) {
            start_run(changes);
            EXPECT_EQ(copy(source, destination), "'" + std::string{source} + "' and '" +
                                                     destination + "' are the same file [failed]");
            // Ends the test at the first change, since all the copies share one tree.
            ASSERT_EQ(describe_tree(), before);
        }
    }
}

// Removing one hard link leaves the data under the other, so INSTALLING may replace "h"; writing
// in place would truncate the source and is refused. A copied link keeps its text, so "l->f" put
// in place of "f" becomes "f->f", which is allowed when a backup keeps the content. The window {1,
// 1} lets one lstat succeed and fails the second.
TEST_F(overwrite, two_names_of_one_file_are_told_apart_from_one_name) {
    // clang-format off
    check({
        {"f=1 h==f", {INSTALLING}, "f h", "f=1 h=1", ""},
        {"f=1 h==f", {INSTALLING, BACKUPS}, "f h", "f=1 h=1 h~==f", ""},
        {"f=1 l->f", {INSTALLING}, "f l", "f=1 l=1", ""},
        {"f=1 l->f m==l", {INSTALLING}, "l m", "f=1 l->f m=1", ""},
        {"f=1 h==f", {}, "f h", nullptr, "'f' and 'h' are the same file [failed]"},
        {"f=1 l->f", {}, "f l", nullptr, "'f' and 'l' are the same file [failed]"},
        {"f=1 h==f", {HARD_LINK}, "f h f f", nullptr, ""},
        {"f=1 l->f", {NO_DEREF, HARD_LINK}, "f l", nullptr, ""},
        {"f=1 l->f", {NO_DEREF}, "l f", nullptr, "'l' and 'f' are the same file [failed]"},
        {"f=1 l->f", {NO_DEREF, BACKUPS}, "l f", "f->f f~=1 l->f", ""},
        {"l->x", {NO_DEREF}, "l ./l", nullptr, "'l' and './l' are the same file [failed]"},
        {"l->x m==l", {NO_DEREF}, "l m", nullptr, ""},
        {"l->m m->x", {NO_DEREF}, "l m", "l->m m->m", ""},
        // A failure to look again must not be taken for leave to remove the source.
        {"f=1", {INSTALLING}, "f f", nullptr,
         "'f' and 'f' are the same file [failed]", "lstat", EIO, {1, 1}},
        {"f=1 l->f m->l", {INSTALLING}, "m l", nullptr,
         "'m' and 'l' are the same file [failed]", "lstat", EIO, {1, 1}},
    });
    // clang-format on
}

TEST_F(overwrite, a_source_that_cannot_be_read_does_not_cost_the_destination) {
    // Root could read "a" whatever its mode.
    const as_ordinary_user user;
    make_tree("a=1 b=2");
    ASSERT_EQ(chmod("a", 0), 0);
    // VERBOSE would report "removed 'b'", so the bare refusal shows that the source is opened
    // before the destination is touched.
    start_run({INSTALLING, VERBOSE});
    const char* const refusal = "cannot open 'a' for reading: Permission denied [failed]";
    EXPECT_EQ(copy("a", "b"), refusal);

    start_run({MOVING});
    // Makes the move fall back to copying, as it would between devices.
    const auto other_device = failing_call("rename", EXDEV);
    EXPECT_EQ(copy("a", "b"), refusal);
    // Gives the source a second link, which matters to MOVING because it keeps links; the
    // destination must survive that as well.
    make_tree("twin==a");
    EXPECT_EQ(copy("a", "b"), refusal);
    EXPECT_EQ(read_file("b"), "2");
}

TEST_F(overwrite, a_source_that_is_swapped_before_it_is_opened_is_skipped) {
    make_tree("a=1 b=2 secret=3");
    start_run({INSTALLING});
    // Runs after the engine has looked at "a" and just before it opens it, so the opened file is
    // not the one examined. The 0 from rename lets the open go ahead.
    const intercepted_call swap{"open", [] { return rename("secret", "a"); }};
    EXPECT_EQ(copy("a", "b"), "skipping file 'a', as it was replaced while being copied [failed]");
    EXPECT_EQ(read_file("b"), "2");
}

TEST_F(overwrite, a_destination_that_vanishes_is_created_and_one_that_appears_is_left_alone) {
    make_tree("a=1 b=2");
    // Every open first moves "b" to "c", if there is a "b". So "c" is absent when the first copy
    // looks and present when it creates. In the second copy "b" exists at first and is gone once
    // the source has been opened; its 3 ends up in "c".
    const intercepted_call other_process{"open", [] {
                                             rename("b", "c");
                                             return 0;
                                         }};
    EXPECT_EQ(copy("a", "c"), "cannot create regular file 'c': File exists [failed]");
    make_tree("b=3");
    EXPECT_EQ(copy("a", "b"), "");
    EXPECT_EQ(describe_tree(), "a=1 b=1 c=3");
}

// A simple backup does not lift the refusal, while a numbered one does, since each version gets a
// name of its own: "c.~1~" keeps the 1. A hard link made for a repeated source counts as created
// too. Writing through the new link "c->b" would change "b", a source. A repeated source merely
// draws a warning, and none with backups.
TEST_F(overwrite, what_a_run_has_created_is_safe_from_its_later_sources) {
    const char* const refusal = "will not overwrite just-created 'c' with 'b' [failed]";
    // clang-format off
    check({
        {"a=1 b=2", {INSTALLING}, "a c b c", "a=1 b=2 c=1", refusal},
        {"a=1 b=2", {INSTALLING, BACKUPS}, "a c b c", "a=1 b=2 c=1", refusal},
        {"a=1 b=2", {INSTALLING, NUMBERED}, "a c b c", "a=1 b=2 c=2 c.~1~=1", ""},
        {"a=1 b=2", {CREATED_SET, KEEP_LINKS}, "a x a c b c", "a=1 b=2 c=1 x==c", refusal},
        {"a=1 b=2 l->b", {CREATED_SET, NO_DEREF}, "l c a c", "a=1 b=2 c->b l->b",
         "will not copy 'a' through just-created symlink 'c' [failed]"},
        {"a=1", {seen_sources_init}, "a b ./a c", "a=1 b=1",
         "warning: source file './a' specified more than once"},
        {"a=1", {seen_sources_init, BACKUPS}, "a b a c", "a=1 b=1 c=1", ""},
    });
    // clang-format on

    make_tree("b=2 c=kept");
    start_run({INSTALLING});
    // The record decides, not who made the file: "c" was there before any copy.
    created_set_record(options, "c");
    EXPECT_EQ(copy("b", "c"), refusal);
}

TEST_F(overwrite, only_an_older_destination_is_updated) {
    make_tree("a=1 twin==a older=2 same=3 newer=4");
    // The times differ by a single nanosecond, so whole seconds are not enough to decide. An equal
    // time counts as up to date.
    set_mtime("a", {1000, 5});
    set_mtime("older", {1000, 4});
    set_mtime("same", {1000, 5});
    set_mtime("newer", {1001, 0});
    start_run({ONLY_IF_NEWER});
    EXPECT_EQ(copy("a", "older"), "");
    EXPECT_EQ(copy("a", "same"), "[settled]");
    EXPECT_EQ(copy("a", "./same"), "[settled]");
    EXPECT_EQ(describe_tree(), "a=1 newer=4 older=1 same=3 twin==a");

    // "twin" is another name of "a", for which the run already remembers "same" as the copy. So
    // "newer" becomes a hard link to "same" and takes over its 3, although its own time was later.
    EXPECT_EQ(copy("twin", "newer"), "[settled]");
    EXPECT_EQ(describe_tree(), "a=1 newer=3 older=1 same==newer twin==a");
}

TEST_F(overwrite, the_question_fits_the_destination_and_only_yes_replaces_it) {
    // A move asks without ASK only if standard input is a terminal and the destination is not
    // writable; the rows with mode 0444 and 0644 show both conditions. An empty answer counts as
    // no.
    const std::vector<option> moving_at_tty{MOVING, SET<&copy_options::stdin_is_tty>};
    const struct {
        std::vector<option> options;
        mode_t mode;
        const char *answer, *outcome, *content;
    } cases[] = {
        {{ASK}, 0644, "y\n", "overwrite 'b'? ", "1"},
        {{ASK}, 0644, "n\n", "overwrite 'b'? ", "2"},
        {{ASK}, 0440, "", "unwritable 'b' (mode 0440, r--r-----); try anyway? ", "2"},
        {{ASK, FORCE}, 04555, "y\n", "replace 'b', overriding mode 4555 (r-sr-xr-x)? ", "1"},
        {{SET<&copy_options::prompt_policy, PROMPT_ALWAYS_NO>}, 0644, "y\n", "", "2"},
        {{}, 0444, "y\n", "cannot create regular file 'b': Permission denied [failed]", "2"},
        {{FORCE, VERBOSE}, 0444, "n\n", "'a' -> 'b'\nremoved 'b'", "1"},
        {{MOVING}, 0444, "n\n", "[settled]", "1"},
        {moving_at_tty, 0644, "n\n", "[settled]", "1"},
        {moving_at_tty, 0444, "", "replace 'b', overriding mode 0444 (r--r--r--)?  [settled]", "2"},
    };
    // Root may write to any file, so the questions about unwritable ones would not arise.
    const as_ordinary_user user;
    for (const auto& [changes, mode, answer, outcome, content] : cases) {
        SCOPED_TRACE(outcome);
        // An unwritable "b" from the previous case could not be rewritten. "a" is made anew as
        // well, since a move takes it away.
        unlink("b");
        make_tree("a=1 b=2");
        ASSERT_EQ(chmod("b", mode), 0);
        write_file("answer", answer);
        // Reopening also drops any input and end-of-file state left by the previous case.
        ASSERT_NE(freopen("answer", "r", stdin), nullptr);
        start_run(changes);
        EXPECT_EQ(copy("a", "b"), outcome);
        EXPECT_EQ(read_file("b"), content);
    }
}

} // namespace
