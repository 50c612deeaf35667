/*
 * Creates a directory, with its ancestors if asked, and gives it the wanted owner and mode. The
 * descent enters one ancestor after another, so the last component is then made relative to its
 * parent while the full name serves for messages. A new directory starts with restricted
 * permissions that are widened once its ownership is right. Errors travel in errno, so it must be
 * saved before further calls.
 */
#include "lib/make-directory.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include <error.h>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/alloc.h"
#include "lib/file-name.h"
#include "lib/guards.h"
#include "lib/quote.h"

namespace {

struct descent {
    savewd& wd;
    make_ancestor_function make;
    void* argument;
    bool inside_new_directory = false; // In there, only an intruder could have put a link.
};

char* skip_slashes(char* text) {
    return text + strspn(text, "/");
}

// The results are those of savewd_chdir.
int make_and_enter(descent& walk, const char* name, const char* component) {
    if (std::string_view{component} == ".") {
        return 0;
    }
    if (std::string_view{component} == "..") {
        // This may lead back out to a directory that existed before, where links are legitimate.
        walk.inside_new_directory = false;
        return savewd_chdir(walk.wd, component, 0, nullptr);
    }
    const int made = walk.make(name, component, walk.argument);
    // Failure to make the directory is not final, as it may exist already; entering it decides.
    // The error is saved because entering may overwrite errno.
    const int make_error = made == -1 ? errno : 0;
    if (made == ANCESTOR_MADE || made == ANCESTOR_MADE_UNREADABLE) {
        walk.inside_new_directory = true;
    }
    const int options = (walk.inside_new_directory ? SAVEWD_NOFOLLOW : 0) |
                        (made == ANCESTOR_MADE ? SAVEWD_NEED_READ : 0);
    const int entered = savewd_chdir(walk.wd, component, options, nullptr);
    if (entered == -1 && errno == ENOENT && make_error != 0) {
        errno = make_error; // Why it could not be made says more than that it is missing.
    }
    return entered;
}

bool sets_ownership(const dir_attributes& wanted) {
    return wanted.owner != UNCHANGED_UID || wanted.group != UNCHANGED_GID;
}

bool sets_special_bits(const dir_attributes& wanted) {
    return (wanted.mode_bits & SET_ID_BITS) != 0 || (wanted.mode & S_ISVTX) != 0;
}

// Others are kept out until the ownership and the special bits are right.
mode_t creation_mode_for(const dir_attributes& wanted) {
    if (sets_ownership(wanted)) {
        // For 0755 with a new owner the directory starts as 0700.
        return wanted.mode & ~mode_t{S_IRWXG | S_IRWXO};
    }
    // Only writing by others is held back here: 01777 starts as 01755.
    return sets_special_bits(wanted) ? wanted.mode & ~mode_t{S_IWGRP | S_IWOTH} : wanted.mode;
}

// The umask may have taken any permission bit away.
bool mkdir_alone_suffices(const dir_attributes& wanted) {
    // With `mode_bits` of zero the caller accepts whatever the umask leaves. If it names a
    // permission that `mode` grants, the result must be checked.
    return !sets_ownership(wanted) && !sets_special_bits(wanted) &&
           (wanted.mode & wanted.mode_bits & ACCESSPERMS) == 0;
}

bool is_directory(const char* name) {
    struct stat status {};
    return stat(name, &status) == 0 && S_ISDIR(status.st_mode);
}

bool report_not_created(const char* dir, int error_number) {
    error(0, error_number, gettext("cannot create directory %s"), quote_msg(dir));
    return false;
}

bool report_not_changed(const char* dir, const dir_attributes& wanted) {
    error(0, errno,
          sets_ownership(wanted) ? gettext("cannot change owner and permissions of %s")
                                 : gettext("cannot change permissions of %s"),
          quote_msg(dir));
    return false;
}

// Works through a descriptor, or else from inside the directory, or else by its name.
bool apply_attributes(const char* name, savewd& wd, mode_t creation_mode,
                      const dir_attributes& wanted) {
    const bool is_new = creation_mode != NOT_MADE_NOW;
    int options = SAVEWD_SKIP_IF_OPEN;
    if (is_new) {
        // A link under the name of a directory just made cannot be that directory, so it is not
        // followed.
        options |= SAVEWD_NOFOLLOW | ((wanted.mode & S_IRUSR) != 0 ? SAVEWD_NEED_READ : 0);
    }
    savewd_open_result opened;
    const int entered = savewd_chdir(wd, name, options, &opened);
    // The work has been handed on, which is no failure, so there is nothing to report here.
    if (entered == SAVEWD_LEFT_TO_WORKER) {
        return true;
    }
    // Somebody has taken the new directory away, and the name may now lead anywhere.
    if (is_new && (opened.error == ELOOP || opened.error == ENOTDIR || opened.error == ENOENT)) {
        return false;
    }
    // Once inside, the old relative name would be looked up in the wrong place, hence the dot.
    return dir_set_owner_mode(std::move(opened.directory), entered == 0 ? "." : name, creation_mode,
                              wanted) == 0;
}

bool accept_existing(const char* dir, const char* last, savewd& wd, const dir_request& request) {
    const int mkdir_error = errno;
    // An existing directory is acceptable by itself only when ancestors were asked for as well.
    // Without `preserve_existing`, success in setting the attributes is enough.
    const bool may_exist = mkdir_error != ENOENT && request.make_ancestor != nullptr;
    if (request.preserve_existing) {
        return (may_exist && is_directory(last)) || report_not_created(dir, mkdir_error);
    }
    if (apply_attributes(last, wd, NOT_MADE_NOW, request.attributes)) {
        return true;
    }
    // If the name turned out to be no directory, the error from mkdir is the one to report.
    return may_exist && errno != ENOTDIR ? report_not_changed(dir, request.attributes)
                                         : report_not_created(dir, mkdir_error);
}

bool make_last_component(const char* dir, const char* last, savewd& wd,
                         const dir_request& request) {
    const dir_attributes& wanted = request.attributes;
    const mode_t creation_mode = creation_mode_for(wanted);
    if (mkdir(last, creation_mode) != 0) {
        return accept_existing(dir, last, wd, request);
    }
    // Announced before the attributes are set, because the directory exists even if that fails.
    request.announce(dir, request.argument);
    return mkdir_alone_suffices(wanted) || apply_attributes(last, wd, creation_mode, wanted) ||
           report_not_changed(dir, wanted);
}

bool ownership_differs(const struct stat& status, const dir_attributes& wanted) {
    return (wanted.owner != UNCHANGED_UID && wanted.owner != status.st_uid) ||
           (wanted.group != UNCHANGED_GID && wanted.group != status.st_gid);
}

int change_ownership(const unique_fd& directory, const char* name, mode_t creation_mode,
                     const dir_attributes& wanted) {
    if (directory) {
        return fchown(directory.get(), wanted.owner, wanted.group);
    }
    // An existing name may be a link to a directory and is followed. A new one must not be, or the
    // owner of something else could change.
    return creation_mode == NOT_MADE_NOW ? chown(name, wanted.owner, wanted.group)
                                         : lchown(name, wanted.owner, wanted.group);
}

} // namespace

// For "a/b/c" this enters "a" and "b" and returns 4, the offset of "c". Trailing slashes start no
// further component, so "a/b/" gives 2. The name is cut after each component in turn, so it must
// be writable.
ptrdiff_t make_ancestor_dirs(char* name, savewd& wd, make_ancestor_function make, void* argument) {
    descent walk{.wd = wd, .make = make, .argument = argument};
    for (char* component = name;;) {
        char* const end = strchrnul(skip_slashes(component), '/');
        char* const next = skip_slashes(end);
        if (*next == '\0') {
            return component - name;
        }
        *end = '\0';
        const int entered = make_and_enter(walk, name, component);
        if (entered == -1) {
            // The name stays cut here, so the caller's message names the ancestor that failed:
            // "a/b" rather than "a/b/c".
            return -1;
        }
        *end = '/';
        if (entered != 0) {
            return entered;
        }
        component = next;
    }
}

bool make_dir_with_parents(char* dir, savewd& wd, const dir_request& request) {
    // A relative name depends on the working directory, so an earlier failure to restore it rules
    // the name out. An absolute one is unaffected.
    if (dir[0] != '/' && savewd_error_code(wd) != 0) {
        return report_not_created(dir, savewd_error_code(wd));
    }
    ptrdiff_t prefix = 0;
    if (request.make_ancestor != nullptr) {
        prefix = make_ancestor_dirs(dir, wd, request.make_ancestor, request.argument);
        if (prefix < 0) {
            // Work left to another process counts as success; only a real failure is reported.
            return prefix == SAVEWD_LEFT_TO_WORKER || report_not_created(dir, errno);
        }
    }
    // A trailing slash would make even a no-follow open follow a link.
    const unique_malloc<char> last{strdup_or_die(dir + prefix)};
    last.get()[base_length(last.get())] = '\0';
    return make_last_component(dir, last.get(), wd, request);
}

// Without an open directory everything goes by name. The owner is set before the mode, because
// changing the owner can clear the set-ID bits.
int dir_set_owner_mode(unique_fd directory, const char* name, mode_t creation_mode,
                       const dir_attributes& attributes) {
    struct stat status {};
    if ((directory ? fstat(directory.get(), &status) : stat(name, &status)) != 0) {
        return -1;
    }
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    // Exclusive or leaves the bits that differ: 0755 wanted and 0700 found gives 055, besides the
    // file type. `mode_bits` later picks those that matter.
    mode_t wrong_bits = attributes.mode ^ status.st_mode;
    if (ownership_differs(status, attributes)) {
        if (change_ownership(directory, name, creation_mode, attributes) != 0) {
            return -1;
        }
        // The change may have cost these.
        wrong_bits |= (status.st_mode & EXECUTE_BITS) != 0 ? status.st_mode & SET_ID_BITS : 0;
    }
    if ((wrong_bits & attributes.mode_bits) != 0) {
        // Bits outside `mode_bits` keep their value from before the change of owner. For 0750 with
        // `mode_bits` 0777 and an old mode of 02700, the result is 02750.
        const mode_t mode = attributes.mode | (status.st_mode & ALLPERMS & ~attributes.mode_bits);
        if ((directory ? fchmod(directory.get(), mode) : chmod(name, mode)) != 0) {
            return -1;
        }
    }
    // A failing close counts as failure too. Releasing the descriptor first keeps it from being
    // closed twice.
    return directory ? close(directory.release()) : 0;
}
