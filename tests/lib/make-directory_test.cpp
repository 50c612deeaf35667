/*
 * Checks the making of a directory together with its missing parents, where the process changes
 * into each parent as it goes. make_ancestors() drives only the walk over the parents and leaves
 * the process where that ended; make() runs the whole job, collects the message and returns to the
 * start. The default callback logs its arguments, so its calls can be compared with the path.
 * Further tests look at owner, mode and messages, also when a link replaces the new directory in
 * between.
 */
#include <string>

#include <gmock/gmock.h>

#include "lib/make-directory.h"
#include "tests/support/intercept.h"
#include "tests/support/scratch.h"

namespace {

using testing::EndsWith;

// The name is the path so far, while the component is what mkdir() needs from the directory
// entered last.
int make_and_log(const char* name, const char* component, void* log) {
    *static_cast<std::string*>(log) += std::string{name} + "=" + component + " ";
    return mkdir(component, 0755);
}

void say_nothing(const char* /*dir*/, void* /*argument*/) {}

// What an intruder does to a directory as soon as it has been made.
void swap_for_link(const char* dir, void* /*argument*/) {
    fs::remove(dir);
    // The first path element drops a trailing slash, with which the link could not be made.
    fs::create_directory_symlink("victim", fs::path{dir}.begin()->c_str());
}

class make_directory : public in_scratch_directory {
protected:
    // Otherwise the mask would take bits out of the modes under test.
    make_directory() { umask(0); }

    ptrdiff_t make_ancestors(std::string& name, make_ancestor_function function = make_and_log) {
        savewd wd;
        const ptrdiff_t result = make_ancestor_dirs(name.data(), wd, function, &log);
        // Finishing must not disturb the errno that a test checks afterwards.
        const saved_errno kept;
        savewd_finish(wd);
        return result;
    }

    // What was reported, which must be nothing exactly when the result is true.
    std::string make(std::string dir) {
        savewd wd;
        testing::internal::CaptureStderr();
        const bool made = make_dir_with_parents(dir.data(), wd, request);
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(made, report.empty());
        // Back to the scratch directory, from which the next relative name starts.
        EXPECT_EQ(savewd_restore(wd, 0), 0);
        savewd_finish(wd);
        return report;
    }

    std::string log;
    dir_request request{{0755, 07777}, make_and_log, say_nothing, &log, false};
};

TEST_F(make_directory, ancestors_are_made_and_entered_one_by_one) {
    const struct {
        const char* name;
        ptrdiff_t offset;
        const char* calls;
        const char* where;
    } cases[] = {
        {"a/./b/../c/d", 11, "a=a a/./b=b a/./b/../c=c ", "a/c"},
        {"a//e///f//", 7, "a=a a//e=e ", "a/e"},
        {"x", 0, "", "."},
        {"//x/", 0, "", "."},
        {"/", 0, "", "."},
        {"", 0, "", "."},
        {"//dev/x", 6, "//dev=//dev ", "/dev"},
    };
    for (const auto& [given, offset, calls, where] : cases) {
        std::string name = given;
        // The offset is where the last component starts: 11 for the d in "a/./b/../c/d".
        EXPECT_EQ(make_ancestors(name), offset) << given;
        // The name is cut at a slash during the walk and must be whole again after success; a
        // failure leaves the cut in place.
        EXPECT_EQ(name, given);
        EXPECT_EQ(std::exchange(log, ""), calls);
        EXPECT_TRUE(fs::equivalent(".", root / where)) << given;
        fs::current_path(root);
    }
}

TEST_F(make_directory, a_failed_ancestor_is_named_with_its_own_error) {
    const auto failure = failing_call("mkdir", EROFS, {.after = 1});
    std::string name = "a/b/c/d";
    EXPECT_EQ(make_ancestors(name), -1);
    EXPECT_EQ(errno, EROFS);
    EXPECT_STREQ(name.c_str(), "a/b");
}

TEST_F(make_directory, links_are_followed_only_outside_what_was_just_made) {
    fs::create_directory("real");
    fs::create_directory_symlink("real", "link");
    EXPECT_EQ(make("new/../link/x"), "");
    EXPECT_TRUE(fs::exists("real/x"));

    const auto make_with_link_inside = [](const char*, const char* component, void*) {
        const int result = mkdir(component, 0755);
        if (result == 0) {
            // The link resolves to an existing directory, so only the refusal to follow links in a
            // new directory can stop the walk.
            fs::create_directory_symlink("../real", fs::path{component} / "trap");
        }
        return result == 0 ? ANCESTOR_MADE_UNREADABLE : -1;
    };
    std::string name = "fresh/trap/y";
    EXPECT_EQ(make_ancestors(name, make_with_link_inside), -1);
    EXPECT_STREQ(name.c_str(), "fresh/trap");
}

TEST_F(make_directory, a_new_directory_swapped_for_a_link_leaves_the_target_alone) {
    ASSERT_EQ(mkdir("victim", 0700), 0);
    request.announce = swap_for_link;
    for (const std::string dir : {"plain", "slashed/"}) {
        // Following the link would set 0755 on the victim.
        EXPECT_THAT(make(dir),
                    EndsWith("cannot change permissions of '" + dir + "': Not a directory\n"));
        EXPECT_EQ(mode_of("victim"), 0700U);
    }
}

TEST_F(make_directory, only_the_named_bits_are_imposed) {
    // Root could open a directory of mode 0300 or 0 regardless, so the last two rows need an
    // ordinary user.
    const as_ordinary_user user;
    const struct {
        mode_t before, mode, mode_bits, after;
    } cases[] = {
        {NOT_MADE_NOW, 0777, 07777, 0777},
        {NOT_MADE_NOW, 03775, 07777, 03775},
        {NOT_MADE_NOW, 02311, 07777, 02311},
        {NOT_MADE_NOW, 0, 01777, 0},
        {0700, 0755, 07777, 0755},
        {0640, 0100, 0100, 0740},
        {02700, 0755, 01777, 02755},
        {0300, 0755, 07777, 0755},
        {0, 0755, 07777, 0755},
    };
    for (const auto& [before, mode, mode_bits, after] : cases) {
        // Here NOT_MADE_NOW stands for no directory beforehand, so make() creates it.
        if (before != NOT_MADE_NOW) {
            fs::create_directory("d");
            fs::permissions("d", fs::perms{before});
        }
        // Bits outside mode_bits keep their value: 02700 given 0755 with 01777 retains 02000 and
        // ends as 02755.
        request.attributes = {mode, mode_bits};
        EXPECT_EQ(make("d"), "");
        EXPECT_EQ(mode_of("d"), after) << std::oct << before << " given " << mode;
        fs::remove("d");
    }
}

TEST_F(make_directory, a_directory_is_private_until_it_has_its_owner) {
    SKIP_UNLESS_ROOT("gives a directory away");
    request.attributes = {02775, 07777, 12, 34};
    // Looks at the mode just before the real fchown(), when group and others must still be shut
    // out.
    const intercepted_call change{"fchown", [] {
                                      EXPECT_EQ(mode_of("d"), 0700U);
                                      return 0;
                                  }};
    EXPECT_EQ(make("d"), "");
    EXPECT_EQ(make("d"), "");
    // The second make() finds owner and group already right.
    EXPECT_EQ(change.count(), 1);
    EXPECT_EQ(mode_of("d"), 02775U);

    EXPECT_EQ(dir_set_owner_mode({}, "d", NOT_MADE_NOW, {0700, 0777, UNCHANGED_UID, 56}), 0);
    EXPECT_EQ(status_of("d").st_uid, 12U);
    EXPECT_EQ(status_of("d").st_gid, 56U);
    // 0777 does not name the set-group-ID bit, so 02775 becomes 02700.
    EXPECT_EQ(mode_of("d"), 02700U);
}

TEST_F(make_directory, each_failure_has_its_message) {
    write_file("file");
    ASSERT_EQ(mkdir("old", 0700), 0);
    EXPECT_THAT(make("file"), EndsWith("cannot create directory 'file': File exists\n"));
    // mkdir() reports that the file exists, but entering it fails, and that is the error shown.
    EXPECT_THAT(make("file/x/y"), EndsWith("cannot create directory 'file': Not a directory\n"));
    EXPECT_THAT(make(""), EndsWith("cannot create directory '': No such file or directory\n"));

    const auto no_mode = failing_call("fchmod", EIO);
    const auto no_owner = failing_call("fchown", EIO);
    EXPECT_THAT(make("old"), EndsWith("cannot change permissions of 'old': Input/output error\n"));
    // An owner other than the current one makes a change of owner necessary.
    request.attributes.owner = geteuid() + 1;
    EXPECT_THAT(make("new"),
                EndsWith("cannot change owner and permissions of 'new': Input/output error\n"));
}

TEST_F(make_directory, an_existing_directory_can_be_kept_as_it_is_or_refused) {
    write_file("file");
    ASSERT_EQ(mkdir("old", 0700), 0);
    request.preserve_existing = true;
    EXPECT_EQ(make("old"), "");
    EXPECT_EQ(mode_of("old"), 0700U);
    EXPECT_THAT(make("file"), EndsWith("cannot create directory 'file': File exists\n"));

    request.make_ancestor = nullptr;
    EXPECT_THAT(make("old"), EndsWith("cannot create directory 'old': File exists\n"));
    // Without a callback for parents nothing makes a, so the attempt at the whole name fails.
    EXPECT_THAT(make("a/b"), EndsWith("directory 'a/b': No such file or directory\n"));
    EXPECT_EQ(make("old/b"), "");
}

} // namespace
