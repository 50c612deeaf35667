// The mode, owner and times of a copy.
#include "tests/src/copy_fixture.h"

namespace {

using attributes = copy_test;

// chown takes any number, so these ids need no account on the machine.
constexpr uid_t STRANGER = 4321;
constexpr gid_t STRANGERS = 8765;

TEST_F(attributes, each_type_of_file_gets_the_mode_that_the_options_choose) {
    // With this option the source's mode plays no part: a file of 0700 gives 0644 and a directory
    // 0755, the usual defaults less the umask.
    constexpr option WIDEST = SET<&copy_options::no_keep_mode_explicit>;
    // By default the set-id bits and those in the umask are dropped: 04777 becomes 0755. With
    // KEEP_OWNER, a destination that already exists keeps its own mode, so b stays at 0644 as a
    // file and at 0755 as a directory. The directories of mode 0500 and 0577 still have to receive
    // a/f, although their final mode denies writing to the owner.
    const struct {
        const char* tree;
        mode_t mode;
        std::vector<option> options;
        mode_t expected;
    } cases[] = {
        {"a=1", 04777, {}, 0755},
        {"a=1", 04777, {KEEP_MODE}, 04777},
        {"a=1", 04777, {INSTALLING}, 0600},
        {"a=1", 0700, {WIDEST}, 0644},
        {"a=1", 0777, {KEEP_OWNER}, 0755}, // What was held back still passes through the umask.
        {"a=1 b=2", 0777, {KEEP_OWNER}, 0644},
        {"a|", 0666, {KEEP_OWNER}, 0644},
        {"a|", 0666, {KEEP_MODE}, 0666},
        {"a/ a/f=1", 0777, {}, 0755},
        {"a/ a/f=1", 0577, {KEEP_OWNER}, 0555},
        {"a/ a/f=1", 0500, {}, 0500},
        {"a/ a/f=1", 03570, {KEEP_MODE}, 03570},
        {"a/ a/f=1", 0700, {WIDEST}, 0755},
        {"a/ b/", 0700, {KEEP_OWNER}, 0755},
    };
    // Root may write into a directory of mode 0500 anyway, so the rows without write permission
    // would prove nothing.
    const as_ordinary_user user;
    for (const auto& [tree, mode, changes, expected] : cases) {
        SCOPED_TRACE(testing::Message() << tree << " with mode " << std::oct << mode);
        make_tree(tree);
        // The mode is set after the tree is built: a directory of mode 0500 could not have been
        // filled, and chmod, unlike creation, ignores the umask.
        ASSERT_EQ(chmod("a", mode), 0);
        start_run(changes);
        options.copy_recursively = true;
        EXPECT_EQ(copy("a", "b"), "");
        EXPECT_EQ(mode_of("b"), expected);
        for (const char* name : {"a", "b"}) {
            // Without the owner's permissions a directory could not be emptied, and the next row
            // needs both names free.
            chmod(name, 0700);
            fs::remove_all(name);
        }
    }
}

TEST_F(attributes, others_get_no_access_before_the_owner_is_right) {
    SKIP_UNLESS_ROOT("gives files away");
    make_tree("a=1 old=2");
    ASSERT_EQ(chown("a", STRANGER, STRANGERS), 0);
    ASSERT_EQ(chmod("a", 06775), 0);
    // A new file is created with just the owner's part of 0775, which is 0700. An existing one is
    // narrowed to 0600 before it changes hands.
    for (const auto& [name, mode_at_chown] : {std::pair{"new", 0700U}, std::pair{"old", 0600U}}) {
        start_run({KEEP_OWNER, KEEP_MODE});
        mode_t seen = 0;
        // Runs just before the real fchown; returning 0 lets that call go ahead, as the check of
        // the owner below confirms.
        const intercepted_call watch{"fchown", [&seen, file = name] {
                                         seen = mode_of(file);
                                         return 0;
                                     }};
        EXPECT_EQ(copy("a", name), "");
        EXPECT_EQ(seen, mode_at_chown);
        // Linux clears the set-id bits when an executable file changes owner, so they are there
        // only if the mode is set after the owner.
        EXPECT_EQ(mode_of(name), 06775U);
        EXPECT_EQ(status_of(name).st_uid, STRANGER);
    }
}

TEST_F(attributes, owner_and_times_are_kept_for_every_type_of_file) {
    make_tree("d/ d/f=1 d/l->x d/p|");
    // Only root can give files away. Anyone else uses their own ids, so the test still runs and
    // checks the times.
    const uid_t owner = geteuid() == 0 ? STRANGER : geteuid();
    const gid_t group = geteuid() == 0 ? STRANGERS : getegid();
    const std::string names[] = {"/f", "/l", "/p", ""};
    for (const std::string& name : names) {
        ASSERT_EQ(lchown(("d" + name).c_str(), owner, group), 0);
        set_mtime("d" + name, {1000, 123456789});
    }
    start_run({TREES, KEEP_OWNER, KEEP_TIMES});
    EXPECT_EQ(copy("d", "e"), "");
    // Creating entries changes the times of the directory that holds them, so those of e are right
    // only if they are set after its contents. The link dangles, so its owner and times must be
    // set on the link itself.
    for (const std::string& name : names) {
        const struct stat status = status_of("e" + name);
        EXPECT_EQ(
            std::tuple(status.st_uid, status.st_gid, status.st_mtim.tv_sec, status.st_mtim.tv_nsec),
            std::tuple(owner, group, 1000, 123456789))
            << name;
    }
}

TEST_F(attributes, a_copy_that_cannot_have_its_owner_loses_the_set_id_bits) {
    SKIP_UNLESS_ROOT("needs another user's file");
    make_tree("a=1");
    ASSERT_EQ(chmod("a", 06755), 0);
    const as_ordinary_user user;
    start_run({KEEP_OWNER, KEEP_MODE, LOSSES_FATAL});
    EXPECT_EQ(copy("a", "b"), "");
    // With the set-id bits left on, the program would run with the rights of whoever copied it,
    // not of its original owner.
    EXPECT_EQ(mode_of("b"), 0755U);

    const std::string complaint = "failed to preserve ownership for 'c': Operation not permitted";
    // Claims the right to change owners while the process lacks it, which turns the silent refusal
    // above into a complaint. LOSSES_FATAL is still in force, hence "[failed]".
    options.may_chown_others = true;
    EXPECT_EQ(copy("a", "c"), complaint + " [failed]");
    options.keep_failure_fatal = false;
    EXPECT_EQ(copy("a", "c"), complaint);
    EXPECT_EQ(mode_of("c"), 0755U);
}

TEST_F(attributes, only_the_super_user_is_told_that_the_owner_was_refused) {
    SKIP_UNLESS_ROOT("gives files away");
    make_tree("a=1 theirs=2");
    ASSERT_EQ(chown("a", STRANGER, STRANGERS), 0);
    // Lets an ordinary user write to the file without owning it, so its contents can be replaced
    // but its mode cannot.
    ASSERT_EQ(chmod("theirs", 0666), 0);
    start_run({KEEP_OWNER});
    {
        const auto refusal = failing_call("fchown", EPERM);
        EXPECT_EQ(copy("a", "b"), "failed to preserve ownership for 'b': Operation not permitted");
    }

    const as_ordinary_user user;
    start_run({KEEP_OWNER, KEEP_MODE});
    EXPECT_EQ(copy("a", "c"), "");
    // Neither the permissions that could not be narrowed first nor the owner is worth a word.
    EXPECT_EQ(copy("a", "theirs"), "preserving permissions for 'theirs': Operation not permitted");
    EXPECT_EQ(read_file("theirs"), "1");
}

// A row gives the tree, the options, the names to copy, the tree afterwards, the messages and the
// call that fails, with EIO unless another error follows. "[failed]" marks a copy that reported
// failure; the files are in place even then.
TEST_F(attributes, a_loss_fails_the_copy_only_on_request) {
    // clang-format off
    check({
        {"a=1", {KEEP_TIMES}, "a b", "a=1 b=1",
         "preserving times for 'b': Input/output error", "futimens"},
        {"a=1", {KEEP_TIMES, LOSSES_FATAL}, "a b", "a=1 b=1",
         "preserving times for 'b': Input/output error [failed]", "futimens"},
        {"a=1", {KEEP_OWNER}, "a b", "a=1 b=1",
         "preserving permissions for 'b': Input/output error", "fchmod"},
        {"p|", {KEEP_OWNER, LOSSES_FATAL}, "p q", "p| q|",
         "preserving permissions for 'q': Input/output error [failed]", "chmod"},
        {"l->x", {NO_DEREF, KEEP_OWNER}, "l m", "l->x m->x",
         "failed to preserve ownership for m: Input/output error [failed]", "lchown"},
        // A mode that the caller chose is no mere loss.
        {"a=1", {INSTALLING, SET<&copy_options::create_mode, 04700>}, "a b", "a=1 b=1",
         "setting permissions for 'b': Input/output error [failed]", "fchmod"},
    });
    // clang-format on
}

} // namespace
