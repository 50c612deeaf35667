/*
 * Sets permissions in steps: first the access ACL, then the set-id and sticky bits, then the
 * default ACL of a directory, which is removed or copied. Where an error says that ACLs are not
 * supported, chmod takes their place. The quiet functions do this work and tell by their result
 * which file failed; the reporting ones wrap them and turn that result into a message.
 */
#include "lib/permissions.h"

#include <cerrno>
#include <tuple>
#include <type_traits>

#include <acl/libacl.h>
#include <error.h>
#include <libintl.h>

#include "lib/file-status.h"
#include "lib/guards.h"
#include "lib/quote.h"

namespace {

using unique_acl = owned<std::remove_pointer_t<acl_t>, acl_free>;

constexpr int BY_NAME = -1;

unique_acl get_access_acl(const char* name, int fd) {
    return unique_acl{fd == BY_NAME ? acl_get_file(name, ACL_TYPE_ACCESS) : acl_get_fd(fd)};
}

int set_access_acl(const char* name, int fd, acl_t acl) {
    return fd == BY_NAME ? acl_set_file(name, ACL_TYPE_ACCESS, acl) : acl_set_fd(fd, acl);
}

// An ACL has no room for these.
int set_special_bits(const char* name, int fd, mode_t mode) {
    return (mode & SPECIAL_BITS) != 0 ? chmod_path_or_fd(name, fd, mode) : 0;
}

// The target has refused `acl` with errno. It gets the mode in any case, but that is a success only
// when it has no ACLs and nothing is lost.
int settle_for_mode(const char* name, int fd, mode_t mode, acl_t acl) {
    // Saved at once, because the calls below may overwrite errno before it is reported.
    const int refusal = errno;
    // An ACL that cannot be examined gives -1 and so counts as a loss, just like one with extra
    // entries.
    if (!acl_errno_means_supported(refusal) && acl_has_extra_entries(acl) == 0) {
        return chmod_path_or_fd(name, fd, mode);
    }
    // The outcome does not matter here, since the caller learns of the refusal either way.
    std::ignore = chmod_path_or_fd(name, fd, mode);
    errno = refusal;
    return ACL_TARGET_FAILED;
}

int copy_default_acl(const char* source_name, const char* target_name) {
    const unique_acl acl{acl_get_file(source_name, ACL_TYPE_DEFAULT)};
    // The -1 of acl_set_file is the same number as ACL_TARGET_FAILED, so it can be returned as it
    // is.
    return acl ? acl_set_file(target_name, ACL_TYPE_DEFAULT, acl.get()) : ACL_SOURCE_FAILED;
}

} // namespace

int acl_set_from_mode_quiet(const char* name, int fd, mode_t mode) {
    const unique_acl acl{acl_from_mode(mode)};
    if (!acl) {
        return -1;
    }
    if (set_access_acl(name, fd, acl.get()) != 0) {
        return acl_errno_means_supported(errno) ? -1 : chmod_path_or_fd(name, fd, mode);
    }
    // The test needs the file type in `mode`: with bare permission bits, a directory would keep
    // its default ACL. `name` must be valid even when a descriptor is given.
    if (S_ISDIR(mode) && acl_delete_def_file(name) != 0) {
        return -1;
    }
    return set_special_bits(name, fd, mode);
}

int acl_copy_quiet(const char* source_name, int source_fd, const char* target_name, int target_fd,
                   mode_t mode) {
    const unique_acl acl = get_access_acl(source_name, source_fd);
    if (!acl) {
        // A source without ACL support is no failure: its mode says everything, and the target
        // still loses its own extra entries. A failure there is -1, which is ACL_TARGET_FAILED.
        return acl_errno_means_supported(errno)
                   ? ACL_SOURCE_FAILED
                   : acl_set_from_mode_quiet(target_name, target_fd, mode);
    }
    if (set_access_acl(target_name, target_fd, acl.get()) != 0) {
        return settle_for_mode(target_name, target_fd, mode, acl.get());
    }
    // This has to follow the ACL, which cannot carry these bits.
    if (set_special_bits(target_name, target_fd, mode) != 0) {
        return ACL_TARGET_FAILED;
    }
    return S_ISDIR(mode) ? copy_default_acl(source_name, target_name) : 0;
}

int set_mode_acl_reporting(const char* name, int fd, mode_t mode) {
    const int result = acl_set_from_mode_quiet(name, fd, mode);
    if (result != 0) {
        // With status 0, error prints the message and returns instead of ending the program.
        error(0, errno, gettext("setting permissions for %s"), quote_msg(name));
    }
    return result;
}

int copy_acl_reporting(const char* source_name, int source_fd, const char* target_name,
                       int target_fd, mode_t mode) {
    const int result = acl_copy_quiet(source_name, source_fd, target_name, target_fd, mode);
    if (result == ACL_SOURCE_FAILED) {
        error(0, errno, "%s", quote_msg(source_name));
    } else if (result == ACL_TARGET_FAILED) {
        error(0, errno, gettext("preserving permissions for %s"), quote_msg(target_name));
    }
    return result;
}

int chmod_path_or_fd(const char* name, int fd, mode_t mode) {
    return fd == BY_NAME ? chmod(name, mode) : fchmod(fd, mode);
}

bool acl_errno_means_supported(int error_number) {
    return error_number != EBUSY && error_number != EINVAL && error_number != ENOSYS &&
           error_number != ENOTSUP;
}

int acl_has_extra_entries(acl_t acl) {
    for (int which = ACL_FIRST_ENTRY;; which = ACL_NEXT_ENTRY) {
        acl_entry_t entry{};
        const int found = acl_get_entry(acl, which, &entry);
        // acl_get_entry gives 1 for an entry, 0 after the last and -1 on failure, so the last two
        // already are this function's answers.
        if (found <= 0) {
            return found;
        }
        acl_tag_t tag{};
        if (acl_get_tag_type(entry, &tag) != 0) {
            return -1;
        }
        // These three entries match the owner, group and other bits of a mode. A named user or
        // group, or a mask, goes beyond them.
        if (tag != ACL_USER_OBJ && tag != ACL_GROUP_OBJ && tag != ACL_OTHER) {
            return 1;
        }
    }
}

int file_has_extended_acl(const char* name, const struct stat& status) {
    // acl_extended_file follows symbolic links and would answer for the target.
    if (S_ISLNK(status.st_mode)) {
        return 0;
    }
    const int result = acl_extended_file(name);
    return result < 0 && !acl_errno_means_supported(errno) ? 0 : result;
}
