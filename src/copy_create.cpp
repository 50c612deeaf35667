/*
 * Makes the destination of a job by the options and the kind of its source: a directory, a link, a
 * copy of the contents or a special file. It first settles the mode bits and holds some of them
 * back in omitted_permissions; the attribute step can add those to a new destination once its
 * owner has been dealt with.
 */
#include "src/copy_create.h"

#include <cerrno>

#include <error.h>
#include <libintl.h>

#include "lib/quote.h"
#include "src/copy_context.h"
#include "src/copy_directory.h"
#include "src/copy_links.h"
#include "src/copy_regular.h"

namespace {

// Nobody else may use a file that has the wrong owner as yet, or plant entries in a directory that
// is still being filled.
mode_t permissions_to_hold_back(const copy_job& job) {
    if (job.options.keep_owner) {
        return S_IRWXG | S_IRWXO;
    }
    return source_is_directory(job) ? S_IWGRP | S_IWOTH : 0;
}

bool make_fifo(const copy_job& job) {
    const mode_t mode = job.mode_bits & ~job.omitted_permissions;
    // mkfifo is the second try where mknod is refused, so the errno reported is that of mkfifo.
    if (mknod(job.dst_name, S_IFIFO | mode, 0) != 0 && mkfifo(job.dst_name, mode) != 0) {
        error(0, errno, gettext("cannot create fifo %s"), quote_msg(job.dst_name));
        return false;
    }
    return true;
}

bool make_special_file(const copy_job& job) {
    const struct stat& source = job.src_status;
    // st_mode still carries the file type, which mknod needs; mode_bits has lost it.
    if (mknod(job.dst_name, source.st_mode & ~job.omitted_permissions, source.st_rdev) != 0) {
        error(0, errno, gettext("cannot create special file %s"), quote_msg(job.dst_name));
        return false;
    }
    return true;
}

bool create_non_directory(copy_job& job) {
    // The link options come first because they apply whatever the type. A regular file must be
    // taken by copies_contents, since the switch has no case for it and would report an unknown
    // type.
    if (job.options.symbolic_link) {
        return symbolic_link_to_source(job);
    }
    if (job.options.hard_link) {
        return hard_link_to_source(job);
    }
    if (copies_contents(job)) {
        return copy_regular_file(job);
    }
    switch (job.src_status.st_mode & S_IFMT) {
    case S_IFIFO:
        return make_fifo(job);
    case S_IFCHR:
    case S_IFBLK:
    case S_IFSOCK:
        return make_special_file(job);
    case S_IFLNK:
        return copy_symbolic_link(job);
    default:
        error(0, 0, gettext("%s has unknown file type"), quote_msg(job.src_name));
        return false;
    }
}

} // namespace

stage_result create_destination(copy_job& job) {
    const copy_options& options = job.options;
    job.mode_bits =
        (options.use_create_mode ? options.create_mode : job.src_status.st_mode) & ALLPERMS;
    // A source of mode 0775 holds back 0075 under keep_owner; without it, a directory holds back
    // 0020 and a file nothing.
    job.omitted_permissions = job.mode_bits & permissions_to_hold_back(job);

    if (source_is_directory(job)) {
        return go_on_if(copy_directory(job));
    }
    if (!create_non_directory(job)) {
        return ENTRY_FAILED;
    }
    // A creation context has no effect on a file that already exists, so a reused destination is
    // relabelled, except under specials_as_regular.
    return go_on_if(job.new_dst || options.specials_as_regular ||
                    relabel_existing(job.dst_name, options));
}
