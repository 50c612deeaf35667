// Backups: what they may replace, and that every failure puts them back.
#include <gmock/gmock.h>

#include "tests/src/copy_fixture.h"

namespace {

using backup = copy_test;
using testing::EndsWith;

// In the expected tree, nullptr means unchanged. A backup goes over an older f~, whose 3 is lost,
// while a numbered one takes the next free number. A link is moved aside itself, not its target.
// In the row with f~==f both names are one file, and rename does nothing between two links to the
// same file, so that case needs care to end with f~=2.
TEST_F(backup, the_old_destination_is_moved_aside) {
    // clang-format off
    check({
        {"a=1 f=2 f~=3", {INSTALLING, BACKUPS, VERBOSE}, "a f", "a=1 f=1 f~=2",
         "'a' -> 'f' (backup: 'f~')"},
        {"a=1", {INSTALLING, BACKUPS, VERBOSE}, "a f", "a=1 f=1", "'a' -> 'f'"},
        {"a=1 f=2 f.~1~=3", {NUMBERED}, "a f", "a=1 f=1 f.~1~=3 f.~2~=2", ""},
        {"a=1 b=2 f->b", {BACKUPS}, "a f", "a=1 b=2 f=1 f~->b", ""},
        {"a=1 f=2 f~==f", {BACKUPS}, "a f", "a=1 f=1 f~=2", ""},
        {"d/ d/f=1 e/ e/f=2", {TREES, BACKUPS}, "d e", "d/ d/f=1 e/ e/f=1 e/f~=2", ""},
        {"a=1 f=2 f~/", {BACKUPS}, "a f", nullptr, "cannot backup 'f': Is a directory [failed]"},
    });
    // clang-format on
}

TEST_F(backup, takes_a_file_that_replaced_the_old_backups_twin_at_the_last_moment) {
    make_tree("a=1 f=2 f~==f g==f saved=3");
    start_run({INSTALLING, BACKUPS});
    // Just before the second lstat, another file takes the name f. The backup must hold its 3, as
    // nothing else does; the old 2 lives on in g.
    const intercepted_call editor{
        "lstat", [calls = 0]() mutable { return ++calls == 2 ? rename("saved", "f") : 0; }};
    EXPECT_EQ(copy("a", "f"), "");
    EXPECT_EQ(describe_tree(), "a=1 f=1 f~=3 g=2");
}

TEST_F(backup, is_not_needed_for_a_destination_that_vanishes_at_the_last_moment) {
    make_tree("a=1 f=2");
    start_run({INSTALLING, BACKUPS});
    // Removes f just before the real rename, which then fails with ENOENT. That has to count as
    // having nothing to back up, not as an error.
    const intercepted_call other_process{"rename", [] { return unlink("f") == 0 ? 0 : errno; }};
    EXPECT_EQ(copy("a", "f"), "");
    EXPECT_EQ(describe_tree(), "a=1 f=1");
}

TEST_F(backup, never_replaces_an_entry_that_the_source_needs) {
    make_tree("f=1 f~=2 l->f~ g=3 g~->f~ m->g~ d/ d/x=4 h=5 h~->d");
    const std::string before = describe_tree();
    // The old backup is needed in different ways: as the source under several spellings, through a
    // link (l), as a link itself (g~), as a step on the way (m) or as a directory in the source's
    // name (h~/x). Moving the destination over it would lose the source before it is read.
    const std::pair<std::string, std::string> pairs[] = {
        {"f~", "f"}, {"./f~", "f"}, {root / "f~", "f"}, {"l", "f"},
        {"g~", "g"}, {"m", "g"},    {"h~/x", "h"},
    };
    for (const auto& [source, destination] : pairs) {
        start_run({INSTALLING, BACKUPS});
        EXPECT_EQ(copy(source, destination), "backing up '" + destination +
                                                 "' would destroy source;  '" + source +
                                                 "' not copied [failed]");
        // An assertion, because the remaining pairs make sense only on an intact tree.
        ASSERT_EQ(describe_tree(), before);
    }
    // clang-format off
    check({
        {"f=1 f~=2", {MOVING, BACKUPS}, "./f~ f", nullptr,
         "backing up 'f' would destroy source;  './f~' not moved [failed]"},
        // These only look alike: the source outlives the old backup.
        {"a=2 f=1 f~==a", {INSTALLING, BACKUPS}, "a f", "a=2 f=2 f~=1", ""},
        {"a=2 f=1 f~->a", {INSTALLING, BACKUPS}, "a f", "a=2 f=2 f~=1", ""},
        {"f=1 f~=2 l->f~", {NO_DEREF, BACKUPS}, "l f", "f->f~ f~=1 l->f~", ""},
    });
    // clang-format on
}

TEST_F(backup, never_replaces_a_numbered_backup_or_a_file_of_this_run) {
    // In the first row f~ was itself written by this run, so b may not push f over it. With
    // opendir refused, the numbers in use are unknown, and the choice falls on f.~1~, which
    // exists. The pair {1, 1} skips one call and then fails one.
    const char* const refusal = "cannot backup 'f': File exists [failed]";
    // clang-format off
    check({
        {"a=1 b=2 f=3", {INSTALLING, BACKUPS}, "a f~ b f", "a=1 b=2 f=3 f~=1", refusal},
        {"a=1 f=2 f.~1~=3", {INSTALLING, NUMBERED}, "a f", nullptr, refusal, "opendir", EACCES},
        {"a=1 f=2", {INSTALLING, BACKUPS}, "a f", nullptr,
         "cannot backup 'f': Input/output error [failed]", "lstat", EIO, {1, 1}},
    });
    // clang-format on

    const std::string longest(255, 'n');
    // 255 letters is the longest name allowed, so no suffix fits. The backup's name gives up its
    // last letter for "~": 254 letters plus one. The second copy needs that same name and is
    // refused, though numbered backups were asked for.
    make_tree("a=1 b=2 " + longest + "=3");
    start_run({INSTALLING, NUMBERED});
    EXPECT_EQ(copy("a", longest), "");
    EXPECT_THAT(copy("b", longest), EndsWith("': File exists [failed]"));
    EXPECT_EQ(read_file(longest.substr(1) + "~"), "3");
}

// The rows break the copy at successive steps after f has been moved aside: opening, inspecting,
// reading, writing, linking, moving and setting times. Each expects the tree unchanged, so a
// half-written f must go and f~ must return to its place.
TEST_F(backup, is_put_back_after_any_failure) {
    const std::vector<option> installing{INSTALLING, BACKUPS};
    const char* const files = "a=1 f=2";
    // clang-format off
    check({
        {files, {INSTALLING, BACKUPS, VERBOSE}, "a f", nullptr,
         "'a' -> 'f' (backup: 'f~')\ncannot open 'a' for reading: Input/output error\n"
         "'f~' -> 'f' (unbackup) [failed]", "open"},
        {files, installing, "a f", nullptr,
         "cannot create regular file 'f': Input/output error [failed]", "open", EIO, {1, 1}},
        {files, installing, "a f", nullptr,
         "cannot fstat 'a': Input/output error [failed]", "fstat"},
        {files, installing, "a f", nullptr,
         "cannot fstat 'f': Input/output error [failed]", "fstat", EIO, {1, 1}},
        {files, installing, "a f", nullptr,
         "error reading 'a': Input/output error [failed]", "read"},
        {files, installing, "a f", nullptr,
         "error writing 'f': No space left on device [failed]", "write", ENOSPC},
        {files, {HARD_LINK, BACKUPS}, "a f", nullptr,
         "cannot create hard link 'f' to 'a': Input/output error [failed]", "linkat"},
        {files, {MOVING, BACKUPS}, "a f", nullptr,
         "cannot move 'a' to 'f': Input/output error [failed]", "rename", EIO, {1, 1}},
        {"d/ d/e/", {MOVING, BACKUPS}, "d d/e", nullptr,
         "cannot move 'd' to a subdirectory of itself, 'd/e' [into itself]"},
        {"f=2 l->x", {NO_DEREF, BACKUPS, KEEP_TIMES, LOSSES_FATAL}, "l f", nullptr,
         "preserving times for 'f': Input/output error [failed]", "utimensat"},
    });
    // clang-format on
}

TEST_F(backup, is_put_back_when_either_file_fails_to_close) {
    make_tree("a=1 f=2");
    for (const auto& [position, name] : {std::pair{0, "'f'"}, std::pair{1, "'a'"}}) {
        start_run({INSTALLING, BACKUPS});
        // dup returns the lowest free number, and the temporary closes it again at once, so the
        // copy will get this number for a and the next one for f. It has to come before the
        // interception, which would otherwise count this close.
        const int lowest_free = unique_fd{dup(0)}.get();
        const auto failure = failing_call("close", EIO, {.after = position, .times = 1});
        EXPECT_EQ(copy("a", "f"),
                  std::string{"failed to close "} + name + ": Input/output error [failed]");
        // The destination is closed first: position 0 means f, at lowest_free + 1, and position 1
        // means a, at lowest_free. Left open, the descriptor would leak into the next round.
        close(lowest_free + 1 - position); // A real failure would have closed it.
        EXPECT_EQ(describe_tree(), "a=1 f=2");
    }
}

TEST_F(backup, a_directory_is_put_back_over_a_half_moved_file) {
    make_tree("a=1 d/ d/f=2");
    start_run({MOVING, BACKUPS});
    // The first rename moves d aside, the second fails as if a lay on another device and forces a
    // real copy, and the third must work to bring d back. A directory cannot be renamed over a
    // file, so the partial file has to be removed first.
    const auto other_device = failing_call("rename", EXDEV, {.after = 1, .times = 1});
    const auto full = failing_call("write", ENOSPC);
    EXPECT_EQ(copy("a", "d"), "error writing 'd': No space left on device [failed]");
    EXPECT_EQ(describe_tree(), "a=1 d/ d/f=2");
}

TEST_F(backup, stays_where_it_cannot_be_put_back) {
    make_tree("a=1 f=2");
    start_run({INSTALLING, BACKUPS});
    // With no limit on the count, every rename after the first fails, including the one that would
    // restore the backup. The old contents must then survive under f~.
    const auto stuck = failing_call("rename", EIO, {.after = 1});
    const auto full = failing_call("write", ENOSPC);
    EXPECT_THAT(copy("a", "f"), EndsWith("\ncannot un-backup 'f': Input/output error [failed]"));
    EXPECT_EQ(describe_tree(), "a=1 f= f~=2");
}

TEST_F(backup, is_put_back_by_a_fatal_error_but_not_by_a_later_exit) {
    make_tree("a=1 f=2 g=3");
    start_run({INSTALLING, BACKUPS});
    // Runs in the child process of EXPECT_EXIT, but on the same files, so the parent can check the
    // tree afterwards.
    const auto run_out_of_memory = [&] {
        bool into_itself = false;
        std::ignore = copy_path("a", "g", false, options, into_itself, nullptr);
        // Memory runs out only once f~ exists, which is while the backup of f is pending. The
        // finished copy over g keeps its backup, as g~=3 below shows.
        const intercepted_call shortage{"malloc",
                                        [] { return access("f~", F_OK) == 0 ? ENOMEM : 0; }};
        std::ignore = copy_path("a", "f", false, options, into_itself, nullptr);
    };
    EXPECT_EXIT(run_out_of_memory(), testing::ExitedWithCode(1), "memory exhausted");
    EXPECT_EQ(describe_tree(), "a=1 f=2 g=1 g~=3");

    // After a successful copy the exit must not undo anything: f~ stays where it is.
    EXPECT_EXIT(exit(copy("a", "f").empty() ? 0 : 1), testing::ExitedWithCode(0), "");
    EXPECT_EQ(describe_tree(), "a=1 f=1 f~=2 g=1 g~=3");
}

} // namespace
