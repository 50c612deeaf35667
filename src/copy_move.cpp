/*
 * Settles a move with a single rename where that works, and otherwise sorts failures by errno.
 * Success goes through finish_rename, which keeps the backup, relabels the new name if asked and
 * notes the source as settled. EXDEV means two file systems: the destination is cleared so that
 * the entry can go on to be copied. Any other failure ends the entry here.
 */
#include "src/copy_move.h"

#include <cerrno>
#include <cstdio>
#include <tuple>

#include <error.h>
#include <libintl.h>
#include <unistd.h>

#include "lib/file-set.h"
#include "lib/quote.h"
#include "src/copy_backup.h"
#include "src/copy_regular.h"
#include "src/copy_report.h"
#include "src/copy_selinux.h"

namespace {

void finish_rename(copy_job& job) {
    const copy_options& options = job.options;
    // The source is gone: from here on, nothing may put the backup over it.
    keep_backup(job);
    if (options.verbose && source_is_directory(job)) {
        print_copy_line(job.src_name, job.dst_name, job.backup_name.get());
    }
    if (options.set_default_context) {
        // A rename carries the old label along, so a directory is relabelled with all below it.
        // The result is dropped because the move itself has already happened.
        std::ignore = relabel_path(job.dst_name, source_is_directory(job), false);
    }
    note_source_settled(job);
    if (job.command_line_pair) {
        // A renamed file keeps its device and inode, so the source's status describes the
        // destination.
        file_set_record(options.created_set, job.dst_name, job.src_status);
    }
}

// The copy must replace the destination as `rename` would have, not write into it.
bool clear_other_device(copy_job& job) {
    if (!job.new_dst && !secure_source(job)) {
        return false;
    }
    // rmdir takes only an empty directory. ENOENT below is no failure, since all that counts is
    // that the name is free.
    const auto remove_entry = source_is_directory(job) ? rmdir : unlink;
    if (remove_entry(job.dst_name) != 0 && errno != ENOENT) {
        error(0, errno, gettext("inter-device move failed: %s to %s; unable to remove target"),
              quote_msg_n(0, job.src_name), quote_msg_n(1, job.dst_name));
        return false;
    }
    job.new_dst = true;
    return true;
}

} // namespace

stage_result move_by_renaming(copy_job& job) {
    if (!job.options.moving) {
        return ENTRY_GOES_ON;
    }
    if (rename(job.src_name, job.dst_name) == 0) {
        finish_rename(job);
        return ENTRY_DONE;
    }
    switch (errno) {
    case EXDEV:
        return go_on_if(clear_other_device(job));
    case EINVAL:
        error(0, 0, gettext("cannot move %s to a subdirectory of itself, %s"),
              quote_msg_n(0, top_src_name), quote_msg_n(1, top_dst_name));
        put_backup_back(job);
        job.copy_into_self = true;
        return ENTRY_DONE;
    default:
        error(0, errno, gettext("cannot move %s to %s"), quote_msg_n(0, job.src_name),
              quote_msg_n(1, job.dst_name));
        return ENTRY_FAILED;
    }
}
