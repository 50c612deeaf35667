#include "src/copy_entry.h"

#include <array>
#include <cerrno>

#include <error.h>
#include <libintl.h>

#include "lib/file-set.h"
#include "lib/quote.h"
#include "src/copy_attributes.h"
#include "src/copy_backup.h"
#include "src/copy_context.h"
#include "src/copy_create.h"
#include "src/copy_links.h"
#include "src/copy_move.h"
#include "src/copy_overwrite.h"
#include "src/copy_report.h"
#include "src/copy_sets.h"

namespace {

stage_result examine_source(copy_job& job) {
    const auto examine = job.options.deref_policy == DEREF_NONE ? lstat : stat;
    if (examine(job.src_name, &job.src_status) != 0) {
        error(0, errno, gettext("cannot stat %s"), quote_msg(job.src_name));
        return ENTRY_FAILED;
    }
    if (source_is_directory(job) && !job.options.copy_recursively) {
        error(0, 0, gettext("omitting directory %s"), quote_msg(job.src_name));
        return ENTRY_FAILED;
    }
    return ENTRY_GOES_ON;
}

stage_result skip_repeated_source(copy_job& job) {
    if (!job.command_line_pair) {
        return ENTRY_GOES_ON;
    }
    if (!source_is_directory(job) && job.options.backup_type == disabled_backups &&
        file_set_contains(job.options.seen_sources, job.src_name, job.src_status)) {
        error(0, 0, gettext("warning: source file %s specified more than once"),
              quote_msg(job.src_name));
        if (job.options.moving) {
            note_source_settled(job); // It is still there because it was not moved the first time.
        }
        return ENTRY_DONE;
    }
    file_set_record(job.options.seen_sources, job.src_name, job.src_status);
    return ENTRY_GOES_ON;
}

// Whether the data would go into an existing destination, and so through a symbolic link.
bool writes_in_place(const copy_job& job) {
    return copies_contents(job) && !job.options.moving && !job.options.unlink_before_open &&
           job.options.backup_type == disabled_backups;
}

stage_result examine_destination(copy_job& job) {
    if (job.new_dst) {
        return ENTRY_GOES_ON;
    }
    job.dst_entry_seen = !writes_in_place(job);
    const auto examine = job.dst_entry_seen ? lstat : stat;
    job.dst_existed = examine(job.dst_name, &job.dst_status) == 0;
    job.new_dst = !job.dst_existed;
    if (job.new_dst && errno != ENOENT) {
        error(0, errno, gettext("cannot stat %s"), quote_msg(job.dst_name));
        return ENTRY_FAILED;
    }
    return ENTRY_GOES_ON;
}

// A link that this run copied may lead anywhere. Where the destination was looked up as it is, such
// a link has been refused already, like any other file that was just created.
stage_result refuse_just_created_link(copy_job& job) {
    const copy_options& options = job.options;
    if (job.dst_entry_seen || !job.command_line_pair || options.created_set == nullptr ||
        options.moving || options.backup_type != disabled_backups) {
        return ENTRY_GOES_ON;
    }
    struct stat entry {};
    if (lstat(job.dst_name, &entry) == 0 && S_ISLNK(entry.st_mode) &&
        file_set_contains(options.created_set, job.dst_name, entry)) {
        error(0, 0, gettext("will not copy %s through just-created symlink %s"),
              quote_msg_n(0, job.src_name), quote_msg_n(1, job.dst_name));
        return ENTRY_FAILED;
    }
    return ENTRY_GOES_ON;
}

// A directory is announced only once it is known to be made or moved.
stage_result announce(copy_job& job) {
    if (job.options.verbose && !source_is_directory(job)) {
        print_copy_line(job.src_name, job.dst_name, job.backup_name.get());
    }
    return ENTRY_GOES_ON;
}

stage_result prepare_context(copy_job& job) {
    job.context_prepared = setup_creation_context(job.src_name, job.dst_name,
                                                  job.src_status.st_mode, job.new_dst, job.options);
    return go_on_if(job.context_prepared);
}

stage_result record_destination(copy_job& job) {
    if (job.command_line_pair) {
        created_set_record(job.options, job.dst_name);
    }
    return ENTRY_GOES_ON;
}

// A regular file got its attributes while it was open, and a hard link shares its source's.
stage_result finish_by_name(copy_job& job) {
    if (copies_contents(job) || (job.options.hard_link && !source_is_directory(job))) {
        return ENTRY_DONE;
    }
    return set_attributes_by_name(job) && !job.dir_incomplete ? ENTRY_DONE : ENTRY_FAILED;
}

// The last always settles the entry.
constexpr std::array STAGES{
    examine_source,       skip_repeated_source,     examine_destination,
    make_way_for_copy,    refuse_just_created_link, announce,
    link_to_earlier_copy, move_by_renaming,         prepare_context,
    create_destination,   record_destination,       finish_by_name,
};

void undo(copy_job& job) {
    put_backup_back(job);
    if (job.in_inode_map) {
        inode_map_forget(job.src_status.st_ino, job.src_status.st_dev);
    }
    if (job.context_prepared && job.options.keep_context) {
        reset_creation_context_or_die();
    }
}

} // namespace

bool copy_entry(copy_job& job) {
    if (job.options.moving && job.rename_succeeded != nullptr) {
        *job.rename_succeeded = false;
    }
    job.copy_into_self = false;

    if (run_stages(STAGES, job) == ENTRY_FAILED) {
        undo(job);
        return false;
    }
    keep_backup(job);
    return true;
}
