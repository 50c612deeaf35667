#include "src/copy_directory.h"

#include <cerrno>
#include <cstring>

#include <error.h>
#include <libintl.h>

#include "lib/file-name.h"
#include "lib/name-list.h"
#include "lib/quote.h"
#include "src/copy_context.h"
#include "src/copy_entry.h"
#include "src/copy_report.h"
#include "src/copy_sets.h"

namespace {

bool is_own_ancestor(const copy_job& job) {
    for (const ancestor_dir* above = job.ancestors; above != nullptr; above = above->next) {
        if (above->inode == job.src_status.st_ino && above->device == job.src_status.st_dev) {
            return true;
        }
    }
    return false;
}

bool make_fillable_directory(copy_job& job) {
    if (mkdir(job.dst_name, job.mode_bits & ~job.omitted_permissions) != 0) {
        error(0, errno, gettext("cannot create directory %s"), quote_msg(job.dst_name));
        return false;
    }
    if (lstat(job.dst_name, &job.dst_status) != 0) {
        error(0, errno, gettext("cannot stat %s"), quote_msg(job.dst_name));
        return false;
    }
    const mode_t mode = job.dst_status.st_mode & ALLPERMS;
    job.restore_dir_mode = (mode & S_IRWXU) != S_IRWXU;
    if (job.restore_dir_mode && chmod(job.dst_name, mode | S_IRWXU) != 0) {
        error(0, errno, gettext("setting permissions for %s"), quote_msg(job.dst_name));
        return false;
    }
    return true;
}

bool create_directory(copy_job& job) {
    if (!make_fillable_directory(job)) {
        return false;
    }
    if (!job.first_dir_created) {
        // Should this very directory turn up among the sources, the copy is inside what it copies.
        inode_map_remember(job.dst_name, job.dst_status.st_ino, job.dst_status.st_dev);
        job.first_dir_created = true;
    }
    if (job.options.verbose) {
        print_copy_line(job.src_name, job.dst_name, nullptr);
    }
    return true;
}

bool copy_child(const copy_job& parent, const copy_options& options, const char* name) {
    const unique_malloc<char> src_name{path_join_or_die(parent.src_name, name)};
    const unique_malloc<char> dst_name{path_join_or_die(parent.dst_name, name)};
    const ancestor_dir ancestors{
        .next = parent.ancestors,
        .inode = parent.src_status.st_ino,
        .device = parent.src_status.st_dev,
    };
    copy_job child{
        .src_name = src_name.get(),
        .dst_name = dst_name.get(),
        .new_dst = parent.new_dst,
        .parent_status = &parent.src_status,
        .ancestors = &ancestors,
        .options = options,
        .first_dir_created = parent.first_dir_created,
        .copy_into_self = parent.copy_into_self,
    };
    return copy_entry(child);
}

bool copy_children(const copy_job& job) {
    const unique_malloc<char> names{dir_names(job.src_name, NAMES_BY_INODE)};
    if (!names) {
        error(0, errno, gettext("cannot access %s"), quote_msg(job.src_name));
        return false;
    }
    copy_options options = job.options;
    if (options.deref_policy == DEREF_ARGS_ONLY) {
        options.deref_policy = DEREF_NONE;
    }
    bool all_copied = true;
    for (const char* name = names.get(); *name != '\0' && !job.copy_into_self;
         name += strlen(name) + 1) {
        all_copied = copy_child(job, options, name) && all_copied;
    }
    return all_copied;
}

} // namespace

bool copy_directory(copy_job& job) {
    if (is_own_ancestor(job)) {
        error(0, 0, gettext("cannot copy cyclic symbolic link %s"), quote_msg(job.src_name));
        return false;
    }
    if (!(job.new_dst ? create_directory(job) : relabel_existing(job.dst_name, job.options))) {
        return false;
    }
    const bool left_empty = job.options.stay_on_one_fs && job.parent_status != nullptr &&
                            job.parent_status->st_dev != job.src_status.st_dev;
    job.dir_incomplete = !left_empty && !copy_children(job);
    return true;
}
