#include "src/install_file.h"

#include <array>
#include <cerrno>

#include <error.h>
#include <fcntl.h>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/descriptors.h"
#include "lib/file-status.h"
#include "lib/guards.h"
#include "lib/quote.h"
#include "lib/utimens.h"
#include "src/copy_sets.h"
#include "src/install_compare.h"
#include "src/install_context.h"
#include "src/install_options.h"
#include "src/install_strip.h"

namespace {

// Whoever may write to the directory can put a symbolic link in the file's place at any moment. So
// its attributes are set through one descriptor, which also makes sure that the file with the
// set-id bits is the file with the new owner. Only a file that cannot be opened is reached by name,
// and never through a link.
struct installed_file {
    const char* name;
    unique_fd fd;
    int open_error;
};

installed_file open_installed_file(const char* name) {
    const int fd =
        open_above_stdio(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return {.name = name, .fd = unique_fd{fd}, .open_error = fd < 0 ? errno : 0};
}

bool set_times(const installed_file& file, const struct stat& source_status) {
    const std::array times{source_status.st_atim, source_status.st_mtim};
    const int result = file.fd ? set_file_times_fd(file.fd.get(), nullptr, times.data())
                               : set_link_times(file.name, times.data());
    if (result != 0) {
        error(0, errno, gettext("cannot set time stamps for %s"), quote_msg(file.name));
    }
    return result == 0;
}

bool set_ownership(const installed_file& file) {
    if (target_uid == UNCHANGED_UID && target_gid == UNCHANGED_GID) {
        return true;
    }
    const int result = file.fd ? fchown(file.fd.get(), target_uid, target_gid)
                               : lchown(file.name, target_uid, target_gid);
    if (result != 0) {
        error(0, errno, gettext("cannot change ownership of %s"), quote_msg(file.name));
    }
    return result == 0;
}

bool set_mode(const installed_file& file) {
    const int result = file.fd ? fchmod(file.fd.get(), file_mode)
                               : fchmodat(AT_FDCWD, file.name, file_mode, AT_SYMLINK_NOFOLLOW);
    if (result != 0) {
        // By name, a link is "not supported", and so is any file where /proc is not mounted.
        const int reason = !file.fd && errno == ENOTSUP ? file.open_error : errno;
        error(0, reason, gettext("cannot change permissions of %s"), quote_msg(file.name));
    }
    return result == 0;
}

bool put_data_in_place(const char* source, const char* dest, const copy_options& options) {
    if (compare_first && !needs_copy(source, dest, options)) {
        created_set_record(options, dest);
        return true;
    }
    bool copy_into_self = false;
    if (!copy_path(source, dest, false, options, copy_into_self, nullptr)) {
        return false;
    }
    if (strip_requested) {
        if (!strip_or_remove(dest)) {
            return false;
        }
        // The strip program may have put a new file in place of the one that the engine recorded.
        created_set_record(options, dest);
    }
    return true;
}

} // namespace

bool install_one_file(const char* source, const char* dest, const copy_options& options) {
    struct stat source_status {};
    if (options.keep_times && stat(source, &source_status) != 0) {
        error(0, errno, gettext("cannot stat %s"), quote_msg(source));
        return false;
    }
    if (!put_data_in_place(source, dest, options)) {
        return false;
    }

    const installed_file file = open_installed_file(dest);
    const bool engine_set_the_times = !strip_requested && S_ISREG(source_status.st_mode);
    if (options.keep_times && !engine_set_the_times && !set_times(file, source_status)) {
        return false;
    }
    // In this order, because a change of owner clears the set-id bits.
    const bool succeeded = set_ownership(file) && set_mode(file);
    if (selinux_on && use_matchpath_context) {
        label_as_configured(dest);
    }
    return succeeded;
}
