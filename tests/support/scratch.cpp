/*
 * Gives each test a directory of its own and helpers for its files, then puts the process back as
 * it was. The fixture saves the working directory, umask and descriptor count before it enters the
 * new directory, and its destructor checks the count, goes back and removes the tree. An
 * as_ordinary_user has to begin and end within that span, as it changes the owner of the working
 * directory.
 */
#include "tests/support/scratch.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>

#include <fcntl.h>

namespace {

constexpr uid_t NOBODY = 65534;

// Goes by descriptors and opens directories up first: tests leave behind trees that are closed to
// their owner, or deeper than a name can reach.
void remove_tree(int parent, const char* name) {
    // Removes anything but a directory, for which it fails and the rest takes over.
    if (unlinkat(parent, name, 0) == 0) {
        return;
    }
    // The result does not matter: if the directory stays closed, the last step reports it.
    std::ignore = fchmodat(parent, name, S_IRWXU, 0);
    if (const unique_dir directory{fdopendir(openat(parent, name, O_RDONLY | O_NOFOLLOW))}) {
        while (const dirent* entry = readdir(directory.get())) {
            const std::string_view child = entry->d_name;
            if (child != "." && child != "..") {
                remove_tree(dirfd(directory.get()), entry->d_name);
            }
        }
    }
    EXPECT_EQ(unlinkat(parent, name, AT_REMOVEDIR), 0) << name;
}

} // namespace

in_scratch_directory::in_scratch_directory()
    : previous_directory_{open(".", O_PATH | O_CLOEXEC)}, previous_umask_{umask(022)},
      descriptors_at_start_{open_descriptor_count()} {
    std::string name = fs::temp_directory_path() / "plinthkit-XXXXXX";
    root = fs::canonical(mkdtemp(name.data()) != nullptr ? name : "");
    fs::current_path(root);
}

in_scratch_directory::~in_scratch_directory() {
    // The saved directory's descriptor is in both counts, as it was opened before the first and is
    // closed after this one.
    EXPECT_EQ(open_descriptor_count(), descriptors_at_start_) << "a descriptor was left open";
    EXPECT_EQ(fchdir(previous_directory_.get()), 0);
    umask(previous_umask_);
    remove_tree(AT_FDCWD, root.c_str());
}

as_ordinary_user::as_ordinary_user() {
    if (was_root_) {
        EXPECT_EQ(chown(".", NOBODY, NOBODY), 0);
        // The group goes first, because without user 0 the process could no longer change it.
        EXPECT_EQ(setegid(NOBODY), 0);
        EXPECT_EQ(seteuid(NOBODY), 0);
    }
}

as_ordinary_user::~as_ordinary_user() {
    if (was_root_) {
        // User 0 comes back first, as it brings the right to restore the group.
        EXPECT_EQ(seteuid(0), 0);
        EXPECT_EQ(setegid(0), 0);
    }
}

void write_file(const std::string& name, std::string_view content) {
    std::ofstream file{name, std::ios::binary};
    // The flush makes a failed write show here instead of passing unseen in the destructor.
    EXPECT_TRUE(file << content << std::flush) << name;
}

std::string read_file(const std::string& name) {
    const std::ifstream file{name, std::ios::binary};
    EXPECT_TRUE(file) << name;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

struct stat status_of(const std::string& name) {
    struct stat status {};
    EXPECT_EQ(lstat(name.c_str(), &status), 0) << name;
    return status;
}

mode_t mode_of(const std::string& name) {
    return status_of(name).st_mode & ALLPERMS;
}

size_t open_descriptor_count() {
    // Includes the descriptor that the listing itself uses, which cancels out when two counts are
    // compared.
    return static_cast<size_t>(std::distance(fs::directory_iterator{"/proc/self/fd"}, {}));
}

std::string take_string(char* text) {
    const unique_malloc<char> owner{text};
    return text != nullptr ? text : "(null)";
}
