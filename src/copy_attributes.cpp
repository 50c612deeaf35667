#include "src/copy_attributes.h"

#include <array>
#include <cerrno>
#include <optional>
#include <tuple>

#include <error.h>
#include <libintl.h>
#include <unistd.h>

#include "lib/file-status.h"
#include "lib/permissions.h"
#include "lib/quote.h"
#include "lib/utimens.h"
#include "src/copy_xattrs.h"

namespace {

enum owner_result { OWNER_FAILED = -1, OWNER_NOT_KEPT = 0, OWNER_KEPT = 1 };

std::optional<mode_t> known_umask;

mode_t umask_cached() {
    if (!known_umask) {
        known_umask = umask(0);
        umask(*known_umask);
    }
    return *known_umask;
}

int set_mode_fd_or_name(int fd, const char* name, mode_t mode) {
    return fd >= 0 ? fchmod(fd, mode) : chmod(name, mode);
}

bool is_symbolic_link(const copy_job& job) {
    return S_ISLNK(job.src_status.st_mode) ||
           (job.options.symbolic_link && !source_is_directory(job));
}

bool keeps_source_mode(const copy_options& options) {
    return options.keep_mode || options.moving;
}

bool preserve_times(const copy_job& job) {
    if (!job.options.keep_times) {
        return true;
    }
    const std::array times{job.src_status.st_atim, job.src_status.st_mtim};
    const bool done = is_symbolic_link(job)
                          ? set_link_times(job.dst_name, times.data()) == 0 || errno == ENOSYS
                          : set_file_times_fd(job.dst_file.get(), job.dst_name, times.data()) == 0;
    if (!done) {
        error(0, errno, gettext("preserving times for %s"), quote_msg(job.dst_name));
    }
    return done || !job.options.keep_failure_fatal;
}

bool lacks_privilege(int error_number) {
    // EINVAL is the answer for an id that the process's user namespace does not map.
    return error_number == EPERM || error_number == EINVAL;
}

// An existing file must not reach its new owner and group with permissions that it is about to
// lose. Where no mode is going to be set, it keeps those that it has.
bool narrow_permissions(const copy_job& job) {
    const copy_options& options = job.options;
    if (job.new_dst || (!keeps_source_mode(options) && !options.use_create_mode)) {
        return true;
    }
    const mode_t coming = keeps_source_mode(options) ? job.src_status.st_mode : options.create_mode;
    const mode_t narrow = coming & job.dst_status.st_mode & S_IRWXU;
    if (acl_set_from_mode_quiet(job.dst_name, job.dst_file.get(), narrow) == 0) {
        return true;
    }
    if (!lacks_privilege(errno) || options.may_override_owner) {
        error(0, errno, gettext("clearing permissions for %s"), quote_msg(job.dst_name));
    }
    return false;
}

int change_owner(const copy_job& job, uid_t owner, gid_t group) {
    return job.dst_file ? fchown(job.dst_file.get(), owner, group)
                        : lchown(job.dst_name, owner, group);
}

owner_result apply_source_owner(const copy_job& job) {
    const struct stat& source = job.src_status;
    const owner_result failure = job.options.keep_failure_fatal ? OWNER_FAILED : OWNER_NOT_KEPT;
    if (!narrow_permissions(job)) {
        return failure;
    }
    if (change_owner(job, source.st_uid, source.st_gid) == 0) {
        return OWNER_KEPT;
    }
    if (lacks_privilege(errno)) {
        // The group may still be one of ours.
        const saved_errno kept;
        std::ignore = change_owner(job, UNCHANGED_UID, source.st_gid);
    }
    if (chown_failure_ignorable(job.options)) {
        return OWNER_NOT_KEPT;
    }
    error(0, errno, gettext("failed to preserve ownership for %s"), quote_msg(job.dst_name));
    return failure;
}

bool preserve_owner(copy_job& job) {
    const bool owner_known = job.dst_file || !job.new_dst;
    if (!job.options.keep_owner || (owner_known && job.dst_status.st_uid == job.src_status.st_uid &&
                                    job.dst_status.st_gid == job.src_status.st_gid)) {
        return true;
    }
    const owner_result result = apply_source_owner(job);
    if (result == OWNER_NOT_KEPT) {
        // The copy must not lend our rights where the source lent its owner's.
        job.src_status.st_mode &= ~SPECIAL_BITS;
    }
    return result != OWNER_FAILED;
}

bool preserve_xattrs(const copy_job& job) {
    if (!job.options.keep_xattrs) {
        return true;
    }
    // The kernel goes by the file's mode here, not by how it was opened.
    const int fd = job.dst_file.get();
    const mode_t mode = job.dst_status.st_mode & ACCESSPERMS;
    const bool opened_up = job.dst_file && (mode & S_IWUSR) == 0 && geteuid() != 0 &&
                           set_mode_fd_or_name(fd, job.dst_name, S_IRUSR | S_IWUSR) == 0;
    const bool copied =
        copy_xattrs(job.src_name, job.src_file.get(), job.dst_name, fd, job.options);
    if (opened_up) {
        std::ignore = set_mode_fd_or_name(fd, job.dst_name, mode);
    }
    return copied || !job.options.keep_xattrs_failure_fatal;
}

// Brings a new destination to the mode that it would have had if it had been created in one go.
bool complete_creation_mode(copy_job& job) {
    if (!job.new_dst || (job.omitted_permissions == 0 && !job.restore_dir_mode)) {
        return true;
    }
    const mode_t due = job.omitted_permissions & ~umask_cached();
    if (due == 0 && !job.restore_dir_mode) {
        return true;
    }
    const bool mode_known =
        job.dst_file || source_is_directory(job) || lstat(job.dst_name, &job.dst_status) == 0;
    if (!mode_known || set_mode_fd_or_name(job.dst_file.get(), job.dst_name,
                                           (job.dst_status.st_mode & ALLPERMS) | due) != 0) {
        error(0, errno, gettext("preserving permissions for %s"), quote_msg(job.dst_name));
        return !job.options.keep_failure_fatal;
    }
    return true;
}

bool set_final_mode(copy_job& job) {
    const copy_options& options = job.options;
    const int fd = job.dst_file.get();
    if (keeps_source_mode(options)) {
        return copy_acl_reporting(job.src_name, job.src_file.get(), job.dst_name, fd,
                                  job.src_status.st_mode) == 0 ||
               !options.keep_failure_fatal;
    }
    if (options.use_create_mode) {
        return set_mode_acl_reporting(job.dst_name, fd, options.create_mode) == 0;
    }
    if (options.no_keep_mode_explicit) {
        const mode_t widest = job.dst_file ? DEFFILEMODE : ACCESSPERMS;
        return set_mode_acl_reporting(job.dst_name, fd, widest & ~umask_cached()) == 0;
    }
    return complete_creation_mode(job);
}

} // namespace

// The order matters: a change of owner clears the set-id bits and the capabilities of a file, and
// its final mode may forbid writing attributes.
bool set_attributes_of_open_file(copy_job& job) {
    if (!preserve_times(job) || !preserve_owner(job)) {
        return false;
    }
    const bool xattrs_kept = preserve_xattrs(job);
    return set_final_mode(job) && xattrs_kept;
}

bool set_attributes_by_name(copy_job& job) {
    if (is_symbolic_link(job)) {
        return preserve_times(job) && preserve_xattrs(job);
    }
    return preserve_times(job) && preserve_owner(job) && preserve_xattrs(job) &&
           set_final_mode(job);
}

bool chown_failure_ignorable(const copy_options& options) {
    return lacks_privilege(errno) && !options.may_chown_others;
}
