// Which SELinux contexts the engine asks for. The calls that reach the kernel or the policy are
// answered here, so that this runs on any machine; contexts are taken apart by the real library.
#include <map>

#include <selinux/selinux.h>
#include <sys/xattr.h>

#include "src/copy_selinux.h"
#include "tests/src/copy_fixture.h"
#include "tests/support/outcome.h"

namespace {

constexpr option BY_POLICY = SET<&copy_options::set_default_context>;
constexpr option KEEP_CONTEXT = SET<&copy_options::keep_context>;
constexpr option FATAL = SET<&copy_options::keep_context_failure_fatal>;

// A file's label, unless it is here, is the plain one. Empty text stands for no context.
const std::string PLAIN = "old_u:object_r:plain_t:s0";
// Keyed by inode, so that a label belongs to the file and not to its name, and follows it through
// a rename.
std::map<ino_t, std::string> labels;
std::string creation_context;

// The copy comes from strdup because the receiver owns the context and frees it.
int hand_over(const std::string& text, char** context) {
    *context = text.empty() ? nullptr : strdup(text.c_str());
    return 0;
}

int read_label(ino_t inode, char** context) {
    // contains comes first because operator[] would add an entry, and a test counts the entries to
    // see which files were relabelled.
    const std::string label = labels.contains(inode) ? labels[inode] : PLAIN;
    hand_over(label, context);
    // As in the real library, the length includes the terminator.
    return label.empty() ? 0 : static_cast<int>(label.size() + 1);
}

ino_t inode_of(int fd) {
    struct stat status {};
    EXPECT_EQ(fstat(fd, &status), 0);
    return status.st_ino;
}

// Adds an empty entry for a file that has none yet, so the result can be assigned to.
std::string& label_of(const char* name) {
    return labels[status_of(name).st_ino];
}

class context : public copy_test {
protected:
    // The maps outlive a test, and a later file may be given the inode number of a deleted one, so
    // old labels must go.
    ~context() override {
        labels.clear();
        creation_context.clear();
    }

    // The creation context under which the copy is made.
    std::string context_for(const char* source, const char* destination) {
        std::string in_force;
        // Each open overwrites the note, so the last one counts. That is the destination's, which
        // is opened after the source.
        const intercepted_call watch{"open", [&] {
                                         in_force = creation_context;
                                         return 0;
                                     }};
        EXPECT_EQ(copy(source, destination), "");
        return in_force;
    }
};

TEST_F(context, a_file_without_a_context_does_not_inherit_that_of_the_file_before) {
    make_tree("a=1 bare=2");
    label_of("bare") = "";
    // The context that the program had chosen before the copy, or none. It must be back in force
    // for a file without a rule.
    for (const char* const programs_own : {"chosen_u:object_r:chosen_t:s1", ""}) {
        creation_context = programs_own;
        start_run({INSTALLING, BY_POLICY});
        // The type comes from the rule, while the user and range come from the context computed
        // for a new file: rule_t joins new_u and s0:c1, and the rule's own s9 is dropped.
        EXPECT_EQ(context_for("a", "ruled"), "new_u:object_r:rule_t:s0:c1");
        EXPECT_EQ(context_for("a", "ruled2"), "new_u:object_r:rule_t:s0:c1");
        EXPECT_EQ(context_for("a", "other"), programs_own);
    }
    start_run({INSTALLING, KEEP_CONTEXT});
    EXPECT_EQ(context_for("a", "b"), PLAIN);
    // An empty result shows that the context set for b was given up, not passed on to c.
    EXPECT_EQ(context_for("bare", "c"), "");
}

// Without FATAL the copy goes ahead: ENOTSUP passes in silence when data is copied but is reported
// when only attributes are, and QUIET silences EIO too. FATAL with KEEP_CONTEXT overrides QUIET
// and puts the backup back. With BY_POLICY, failing to set the creation context is merely
// reported, but an existing directory without a rule fails with ENODATA.
TEST_F(context, a_failure_to_keep_it_is_reported_or_fatal_as_the_options_say) {
    constexpr option QUIET = SET<&copy_options::fewer_diagnostics>;
    const char* const files = "a=1 f=2";
    const char* const copied = "a=1 f=1";
    // clang-format off
    check({
        {files, {INSTALLING, KEEP_CONTEXT}, "a f", copied, "", "lgetfilecon", ENOTSUP},
        {files, {INSTALLING, KEEP_CONTEXT, QUIET}, "a f", copied, "", "lgetfilecon"},
        {files, {INSTALLING, KEEP_CONTEXT, SET<&copy_options::copy_data, false>}, "a f",
         "a=1 f=", "failed to get security context of 'a': Operation not supported",
         "lgetfilecon", ENOTSUP},
        {files, {INSTALLING, KEEP_CONTEXT}, "a f", copied,
         "failed to get security context of 'a': Input/output error", "lgetfilecon"},
        {files, {KEEP_CONTEXT, FATAL, QUIET, BACKUPS}, "a f", nullptr,
         "failed to get security context of 'a': Operation not supported [failed]",
         "lgetfilecon", ENOTSUP},
        {files, {KEEP_CONTEXT, FATAL, BACKUPS}, "a f", nullptr,
         "failed to set default file creation context to 'old_u:object_r:plain_t:s0': "
         "Input/output error [failed]", "setfscreatecon"},
        {"a=1", {BY_POLICY, FATAL}, "a ruled", "a=1 ruled=1",
         "failed to set default file creation context for 'ruled': Input/output error",
         "setfscreatecon"},
        {files, {BY_POLICY}, "a f", copied, ""},
        {"d/ e/", {TREES, BY_POLICY, FATAL}, "d e", nullptr,
         "failed to set the security context of 'e': No data available [failed]"},
    });
    // clang-format on
}

TEST_F(context, the_sources_context_is_given_up_after_a_failure_or_a_symbolic_link) {
    make_tree("a=1 l->a");
    start_run({KEEP_CONTEXT});
    // The directory is missing, so creation fails after a's context has been put in force. Left
    // there, it would mark whatever the program creates next.
    EXPECT_NE(copy("a", "missing/b"), "");
    EXPECT_EQ(creation_context, "");

    start_run({NO_DEREF, KEEP_CONTEXT});
    EXPECT_EQ(copy("l", "m"), "");
    EXPECT_EQ(creation_context, "");
}

TEST_F(context, a_destination_that_is_reused_or_moved_is_relabelled) {
    make_tree("a=1 b=2 ruled=3 d/ d/ruled=4");
    label_of("a") = "a_u:object_r:a_t:s0";
    start_run({KEEP_CONTEXT});
    // A creation context affects new files only, so b, which already exists, has to be labelled
    // directly.
    EXPECT_EQ(copy("a", "b"), "");
    EXPECT_EQ(label_of("b"), "a_u:object_r:a_t:s0");

    start_run({BY_POLICY});
    EXPECT_EQ(copy("a", "ruled"), "");
    // Only the type changes on an existing file; its old user and range stay.
    EXPECT_EQ(label_of("ruled"), "old_u:object_r:rule_t:s0");

    start_run({MOVING, BY_POLICY});
    EXPECT_EQ(copy("d", "e"), "[settled]");
    // A file moved by renaming keeps its old label, so the entries inside the directory have to be
    // visited too.
    EXPECT_EQ(label_of("e/ruled"), "old_u:object_r:rule_t:s0");
}

TEST_F(context, relabelling_neither_waits_for_a_fifo_nor_follows_a_link) {
    make_tree("ruled/ ruled/ruled_fifo| ruled/ruled_link->../f f=1");
    // Opening a fifo without a writer can block for good; the signal then ends the test program
    // instead of letting it hang.
    alarm(60);
    EXPECT_TRUE(relabel_path("ruled", true, false));
    alarm(0);
    EXPECT_EQ(label_of("ruled/ruled_fifo"), "old_u:object_r:rule_t:s0");
    EXPECT_EQ(label_of("ruled/ruled_link"), "old_u:object_r:rule_t:s0");
    // The directory, the fifo and the link. A fourth entry would mean that the link was followed
    // to f.
    EXPECT_EQ(labels.size(), 3U);

    // Neither this directory nor f has a rule, and that must come back as ENODATA, although the
    // policy lookup itself sets ENOENT.
    EXPECT_FALSE(relabel_path(".", true, false));
    EXPECT_EQ(errno, ENODATA);
    EXPECT_EQ(error_of(relabel_file("f", true)), ENODATA);
}

TEST_F(context, the_label_is_not_copied_as_an_attribute) {
    SKIP_UNLESS_ROOT("sets a security attribute");
    make_tree("a=1");
    // This name begins like the attribute that holds the real label, so it shows what is left out
    // even on a machine without SELinux.
    ASSERT_EQ(setxattr("a", "security.selinux_twin", "1", 1, 0), 0);
    ASSERT_EQ(setxattr("a", "user.note", "1", 1, 0), 0);
    start_run({BY_POLICY, SET<&copy_options::keep_xattrs>});
    EXPECT_EQ(copy("a", "b"), "");
    EXPECT_EQ(getxattr("b", "security.selinux_twin", nullptr, 0), -1);
    // With a size of 0 getxattr only returns the length, so 1 means that the ordinary attribute
    // did arrive.
    EXPECT_EQ(getxattr("b", "user.note", nullptr, 0), 1);
}

} // namespace

#pragma GCC diagnostic ignored "-Wmissing-declarations"
extern "C" {

// The policy has one rule, for absolute names whose last component begins with "ruled".
int __wrap_matchpathcon(const char* path, mode_t, char** context) {
    // A name without a rule gives -1 and ENOENT. The test for a leading slash comes first, so
    // strrchr is sure to find one, and a relative name matches nothing: callers have to pass
    // absolute ones.
    errno = ENOENT;
    return *path == '/' && std::string_view{strrchr(path, '/')}.starts_with("/ruled")
               ? hand_over("rule_u:object_r:rule_t:s9", context)
               : -1;
}

int __wrap_getcon(char** context) {
    return hand_over("new_u:process_r:process_t:s0", context);
}

security_class_t __wrap_mode_to_security_class(mode_t) {
    return 1;
}

// The answer ignores its arguments. Its type differs from the rule's, so a test can tell which of
// the two was used.
int __wrap_security_compute_create(const char*, const char*, security_class_t, char** context) {
    return hand_over("new_u:object_r:inherited_t:s0:c1", context);
}

int __wrap_getfscreatecon(char** context) {
    return hand_over(creation_context, context);
}

int __wrap_setfscreatecon(const char* context) {
    // Clearing the context with a null pointer cannot be made to fail, so a test that breaks the
    // setting of one still lets the code clean up.
    if (context != nullptr && intercepted_call::fails("setfscreatecon")) {
        return -1;
    }
    creation_context = context != nullptr ? context : "";
    return 0;
}

int __wrap_getfilecon(const char* name, char** context) {
    return read_label(status_of(name).st_ino, context);
}

int __wrap_lgetfilecon(const char* name, char** context) {
    return intercepted_call::fails("lgetfilecon") ? -1 : __wrap_getfilecon(name, context);
}

// Goes through the inode, so a label set by name is also seen through a descriptor, and the other
// way round.
int __wrap_fgetfilecon(int fd, char** context) {
    return read_label(inode_of(fd), context);
}

int __wrap_lsetfilecon(const char* name, const char* context) {
    label_of(name) = context;
    return 0;
}

int __wrap_fsetfilecon(int fd, const char* context) {
    labels[inode_of(fd)] = context;
    return 0;
}
}
