/*
 * Copies one regular file: opens the source, opens or creates the destination, clones or copies
 * the data, sets the attributes and closes both. secure_source may run earlier and leave the open
 * source in job.src_file, which copy_regular_file then uses instead of opening it again. The first
 * step that fails stops the later ones, but both files are closed in any case.
 */
#include "src/copy_regular.h"

#include <cerrno>
#include <string_view>

#include <error.h>
#include <fcntl.h>
#include <libintl.h>
#include <linux/btrfs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "lib/descriptors.h"
#include "lib/file-status.h"
#include "lib/quote.h"
#include "src/copy_attributes.h"
#include "src/copy_context.h"
#include "src/copy_data.h"
#include "src/copy_links.h"
#include "src/copy_report.h"

namespace {

bool examine_open_file(const unique_fd& file, const char* name, struct stat& status) {
    if (fstat(file.get(), &status) != 0) {
        error(0, errno, gettext("cannot fstat %s"), quote_msg(name));
        return false;
    }
    return true;
}

bool open_source(copy_job& job) {
    // Where links are not to be followed, a symbolic link that has taken the source's place makes
    // the open fail.
    const int follow = job.options.deref_policy == DEREF_NONE ? O_NOFOLLOW : 0;
    job.src_file.reset(open_above_stdio(job.src_name, O_RDONLY | follow));
    if (!job.src_file) {
        error(0, errno, gettext("cannot open %s for reading"), quote_msg(job.src_name));
        return false;
    }
    if (!examine_open_file(job.src_file, job.src_name, job.open_status)) {
        return false;
    }
    // src_status was read by name before the open, and earlier decisions rest on it. Another inode
    // here means that the name has changed hands since, so those decisions no longer fit the open
    // file.
    if (!same_inode(job.open_status, job.src_status)) {
        error(0, 0, gettext("skipping file %s, as it was replaced while being copied"),
              quote_msg(job.src_name));
        return false;
    }
    return true;
}

bool open_destination(copy_job& job, int flags) {
    // With mode_bits 04755 and omitted_permissions 0077, ACCESSPERMS leaves 0755 and the file is
    // created as 0700. The mode has an effect only when O_CREAT is among the flags.
    const mode_t mode = job.mode_bits & ACCESSPERMS & ~job.omitted_permissions;
    job.dst_file.reset(open_above_stdio(job.dst_name, O_WRONLY | flags, mode));
    return static_cast<bool>(job.dst_file);
}

bool cannot_create(const copy_job& job, int error_number) {
    // The kernel says "Is a directory" of any name that ends in a slash, even where there is none.
    if (error_number == EISDIR && std::string_view{job.dst_name}.ends_with('/')) {
        error_number = ENOTDIR;
    }
    error(0, error_number, gettext("cannot create regular file %s"), quote_msg(job.dst_name));
    return false;
}

bool create_file(copy_job& job) {
    job.new_dst = true;
    // O_EXCL makes the open fail on any existing name, even a symbolic link that leads nowhere, so
    // nothing is written through a link unnoticed.
    if (open_destination(job, O_CREAT | O_EXCL)) {
        return true;
    }
    // Saved because lstat below may overwrite errno.
    const int failure = errno;
    struct stat obstacle {};
    if (failure != EEXIST || job.options.moving || lstat(job.dst_name, &obstacle) != 0 ||
        !S_ISLNK(obstacle.st_mode)) {
        return cannot_create(job, failure);
    }
    if (!job.options.open_dangling_symlink) {
        error(0, 0, gettext("not writing through dangling symlink %s"), quote_msg(job.dst_name));
        return false;
    }
    // Without O_EXCL the open follows the dangling link and creates the file that it names.
    return open_destination(job, O_CREAT) || cannot_create(job, errno);
}

bool replace_unwritable_file(copy_job& job) {
    const copy_options& options = job.options;
    if (unlink(job.dst_name) != 0) {
        error(0, errno, gettext("cannot remove %s"), quote_msg(job.dst_name));
        return false;
    }
    if (options.verbose) {
        print_removal_line(job.dst_name);
    }
    // The context must be in place before create_file, since a file gets its label as it is
    // created.
    if (options.set_default_context &&
        !setup_creation_context(job.src_name, job.dst_name, job.src_status.st_mode, true,
                                options)) {
        return false;
    }
    return create_file(job);
}

bool open_existing_file(copy_job& job) {
    // Without copy_data the old contents stay, and only the attributes are brought over.
    if (open_destination(job, job.options.copy_data ? O_TRUNC : 0)) {
        // A file that is opened rather than created keeps its old label, hence this extra step.
        return relabel_existing(job.dst_name, job.options);
    }
    if (job.options.unlink_after_failed_open) {
        return replace_unwritable_file(job);
    }
    // The destination existed when it was examined, but may have vanished before the open.
    if (errno == ENOENT && !job.options.moving) {
        job.omitted_permissions = 0;
        return create_file(job);
    }
    return cannot_create(job, errno);
}

bool fill_destination(const copy_job& job) {
    const copy_options& options = job.options;
    if (!options.copy_data) {
        return true;
    }
    // A clone shares the data blocks instead of copying them. Unless REFLINK_ALWAYS demands it, a
    // failed clone falls through to an ordinary copy.
    if (options.reflink_mode != REFLINK_NEVER &&
        ioctl(job.dst_file.get(), BTRFS_IOC_CLONE, job.src_file.get()) == 0) {
        return true;
    }
    if (options.reflink_mode == REFLINK_ALWAYS) {
        // REFLINK_ALWAYS cannot have skipped the ioctl, so errno is still that of the failed
        // clone.
        error(0, errno, gettext("failed to clone %s from %s"), quote_msg_n(0, job.dst_name),
              quote_msg_n(1, job.src_name));
        return false;
    }
    return copy_regular_data({job.src_file.get(), job.src_name}, {job.dst_file.get(), job.dst_name},
                             job.open_status, job.dst_status, options);
}

// A file system may report a failed write as late as this.
bool close_file(unique_fd& file, const char* name) {
    // release gives up ownership before close, so that unique_fd does not close the same number
    // again. A file that was never opened counts as closed.
    if (file && close(file.release()) != 0) {
        error(0, errno, gettext("failed to close %s"), quote_msg(name));
        return false;
    }
    return true;
}

} // namespace

// True without opening anything where the contents will not be read, because they are not copied
// or a hard link will do.
bool secure_source(copy_job& job) {
    return !copies_contents(job) || will_link_to_earlier_copy(job) || open_source(job);
}

bool copy_regular_file(copy_job& job) {
    // The order is needed: dst_status must describe the open destination before fill_destination
    // passes it on, and attributes come last because writing changes the modification time and can
    // clear the set-user-ID bit.
    const bool copied = (job.src_file || open_source(job)) &&
                        (job.new_dst ? create_file(job) : open_existing_file(job)) &&
                        examine_open_file(job.dst_file, job.dst_name, job.dst_status) &&
                        fill_destination(job) && set_attributes_of_open_file(job);
    // Both results are taken before they are combined, so that a failed close of one file does not
    // leave the other open.
    const bool dst_closed = close_file(job.dst_file, job.dst_name);
    const bool src_closed = close_file(job.src_file, job.src_name);
    return copied && dst_closed && src_closed;
}
