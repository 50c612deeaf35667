/*
 * Takes a destination that exists through a fixed chain of stages, which judge the copy, ask the
 * user, check types and earlier copies, back up and remove. A stage returns ENTRY_GOES_ON to pass
 * the entry on, and ENTRY_DONE or ENTRY_FAILED to settle it. They share the job: once
 * remove_destination has set new_dst, copy_regular_file creates the file instead of opening the
 * old one.
 */
#include "src/copy_overwrite.h"

#include <array>
#include <cerrno>
#include <cstdio>

#include <error.h>
#include <libintl.h>
#include <unistd.h>

#include "lib/effective-user.h"
#include "lib/file-set.h"
#include "lib/mode-string.h"
#include "lib/program-name.h"
#include "lib/quote.h"
#include "lib/time-compare.h"
#include "lib/yes-no.h"
#include "src/copy_backup.h"
#include "src/copy_links.h"
#include "src/copy_regular.h"
#include "src/copy_report.h"
#include "src/copy_same_file.h"

namespace {

// A symbolic link counts as writable because its own permission bits bar nobody. euidaccess goes
// by the effective user, as the later open does, where plain access would go by the real one.
bool dest_is_writable(const char* name, mode_t mode) {
    return S_ISLNK(mode) || euid_is_root_cached() || euidaccess(name, W_OK) == 0;
}

bool ask_overwrite(const copy_options& options, const char* dst_name, const struct stat& status) {
    if (dest_is_writable(dst_name, status.st_mode)) {
        fprintf(stderr, gettext("%s: overwrite %s? "), command_name, quote_msg(dst_name));
        return read_yes_no();
    }
    mode_letters letters{};
    mode_to_letters(status.st_mode, letters);
    // For a read-only regular file, "-r--r--r-- " is cut to "-r--r--r--" and printed from its
    // second letter as "r--r--r--", beside the mode 0444.
    letters[letters.size() - 2] = '\0'; // Neither the blank at the end nor the type is shown.
    const bool can_replace =
        options.moving || options.unlink_before_open || options.unlink_after_failed_open;
    fprintf(stderr,
            can_replace ? gettext("%s: replace %s, overriding mode %04lo (%s)? ")
                        : gettext("%s: unwritable %s (mode %04lo, %s); try anyway? "),
            command_name, quote_msg(dst_name),
            static_cast<unsigned long>(status.st_mode & ALLPERMS), &letters[1]);
    return read_yes_no();
}

bool user_declines(const copy_job& job) {
    const copy_options& options = job.options;
    // Copying a directory does not replace the one that is there, so there is nothing to ask.
    // Moving one does.
    if (source_is_directory(job) && !options.moving) {
        return false;
    }
    // With no policy set, only a move asks, and only if a terminal can answer and the destination
    // is not writable. PROMPT_ALWAYS_NO declines below without a question.
    const bool asks =
        options.prompt_policy == PROMPT_ASK ||
        (options.prompt_policy == PROMPT_UNSET && options.moving && options.stdin_is_tty &&
         !dest_is_writable(job.dst_name, job.dst_status.st_mode));
    return options.prompt_policy == PROMPT_ALWAYS_NO ||
           (asks && !ask_overwrite(options, job.dst_name, job.dst_status));
}

bool is_up_to_date(const copy_job& job) {
    const copy_options& options = job.options;
    if (!options.only_if_newer || source_is_directory(job)) {
        return false;
    }
    // Kept times may have been cut to the destination's coarser resolution by an earlier copy.
    // With a resolution of one second, a source at 10.7 s must compare equal to its copy at 10 s,
    // or it would be copied again on each run.
    const bool truncates =
        options.keep_times && (!options.moving || job.src_status.st_dev == job.dst_status.st_dev);
    // A destination of equal age counts as up to date too.
    return time_compare_at_dest_resolution(job.dst_name, job.dst_status, job.src_status,
                                           truncates ? TIME_COMPARE_TRUNCATE_SOURCE : 0) >= 0;
}

// Both names already lead to one inode, so dropping the source's name is the whole of the move.
stage_result remove_moved_link(copy_job& job) {
    if (unlink(job.src_name) != 0) {
        error(0, errno, gettext("cannot remove %s"), quote_msg(job.src_name));
        return ENTRY_FAILED;
    }
    note_source_settled(job);
    if (job.options.verbose) {
        print_removal_line(job.src_name);
    }
    return ENTRY_DONE;
}

// The order matters: a copy onto itself is refused before age or prompt can hide it, and the user
// is asked before remove_moved_link takes the source away. Declining is no failure and ends in
// ENTRY_DONE.
stage_result decide_whether_to_copy(copy_job& job) {
    const same_file_verdict verdict = judge_same_file(job);
    if (verdict == COPY_REFUSED) {
        error(0, 0, gettext("%s and %s are the same file"), quote_msg_n(0, job.src_name),
              quote_msg_n(1, job.dst_name));
        return ENTRY_FAILED;
    }
    if (is_up_to_date(job)) {
        note_source_settled(job);
        return adopt_as_copy(job) ? ENTRY_DONE : ENTRY_FAILED;
    }
    if (user_declines(job)) {
        if (job.options.moving) {
            note_source_settled(job);
        }
        return ENTRY_DONE;
    }
    if (verdict == COPY_NEEDLESS_LINK && job.options.moving) {
        return remove_moved_link(job);
    }
    // What is left besides COPY_ALLOWED is a destination that already is what was asked for, so
    // the entry ends without a copy.
    return verdict == COPY_ALLOWED ? ENTRY_GOES_ON : ENTRY_DONE;
}

stage_result refuse_change_of_type(copy_job& job) {
    // A move with backups may change the type, since the old entry is to live on under its backup
    // name.
    if (source_is_directory(job) == S_ISDIR(job.dst_status.st_mode) ||
        (job.options.moving && job.options.backup_type != disabled_backups)) {
        return ENTRY_GOES_ON;
    }
    if (source_is_directory(job)) {
        error(0, 0, gettext("cannot overwrite non-directory %s with directory %s"),
              quote_msg_n(0, job.dst_name), quote_msg_n(1, job.src_name));
    } else {
        error(0, 0, gettext("cannot overwrite directory %s with non-directory"),
              quote_msg(job.dst_name));
    }
    return ENTRY_FAILED;
}

// Of two sources with one last component, the first would be lost. Only numbered backups keep any
// number of them.
stage_result refuse_just_created(copy_job& job) {
    // When a/f and b/f are both copied into d, the second finds d/f in created_set and is refused.
    if (!S_ISDIR(job.dst_status.st_mode) && job.command_line_pair &&
        job.options.backup_type != numbered_backups &&
        file_set_contains(job.options.created_set, job.dst_name, job.dst_status)) {
        error(0, 0, gettext("will not overwrite just-created %s with %s"),
              quote_msg_n(0, job.dst_name), quote_msg_n(1, job.src_name));
        return ENTRY_FAILED;
    }
    return ENTRY_GOES_ON;
}

// Writing into a file with several links would change it under its other names too, and a source
// that is no regular file cannot be recreated by writing into an old one. Moves are left out
// because rename replaces the destination itself.
bool needs_removal(const copy_job& job) {
    const copy_options& options = job.options;
    if (job.new_dst || options.moving || S_ISDIR(job.dst_status.st_mode)) {
        return false;
    }
    return options.unlink_before_open || (options.keep_links && job.dst_status.st_nlink > 1) ||
           (options.deref_policy == DEREF_NONE && !S_ISREG(job.src_status.st_mode));
}

stage_result remove_destination(copy_job& job) {
    if (!needs_removal(job)) {
        return ENTRY_GOES_ON;
    }
    if (!secure_source(job)) {
        return ENTRY_FAILED;
    }
    // If the name has gone in the meantime, the aim is reached all the same.
    if (unlink(job.dst_name) != 0 && errno != ENOENT) {
        error(0, errno, gettext("cannot remove %s"), quote_msg(job.dst_name));
        return ENTRY_FAILED;
    }
    job.new_dst = true;
    if (job.options.verbose) {
        print_removal_line(job.dst_name);
    }
    return ENTRY_GOES_ON;
}

// The stages that may still refuse the entry come before the two that take the destination away,
// and the backup comes before the removal, which would leave nothing to back up.
constexpr std::array STAGES{
    decide_whether_to_copy, refuse_change_of_type, refuse_just_created,
    back_up_destination,    remove_destination,
};

} // namespace

stage_result make_way_for_copy(copy_job& job) {
    return job.new_dst ? ENTRY_GOES_ON : run_stages(STAGES, job);
}
