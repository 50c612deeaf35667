#include "src/copy_links.h"

#include <cerrno>
#include <cstring>

#include <error.h>
#include <fcntl.h>
#include <libintl.h>
#include <unistd.h>

#include "lib/file-name.h"
#include "lib/file-status.h"
#include "lib/links.h"
#include "lib/quote.h"
#include "src/copy_attributes.h"
#include "src/copy_context.h"
#include "src/copy_report.h"
#include "src/copy_sets.h"

namespace {

bool dereferences(const copy_job& job) {
    return job.options.deref_policy == DEREF_ALL ||
           (job.options.deref_policy == DEREF_ARGS_ONLY && job.command_line_pair);
}

bool make_hard_link(const char* target_name, const char* link_name, bool replace, bool verbose,
                    bool follow) {
    const int flags = follow ? AT_SYMLINK_FOLLOW : 0;
    if (link_at_follow(AT_FDCWD, target_name, AT_FDCWD, link_name, flags) == 0) {
        return true;
    }
    if (errno != EEXIST || !replace) {
        error(0, errno, gettext("cannot create hard link %s to %s"), quote_msg_n(0, link_name),
              quote_msg_n(1, target_name));
        return false;
    }
    if (unlink(link_name) != 0) {
        error(0, errno, gettext("cannot remove %s"), quote_msg(link_name));
        return false;
    }
    if (verbose) {
        print_removal_line(link_name);
    }
    return make_hard_link(target_name, link_name, false, verbose, follow);
}

bool replace_by_link_to(const copy_job& job, const char* earlier) {
    return make_hard_link(earlier, job.dst_name, true, job.options.verbose, dereferences(job));
}

// The name of an earlier copy of the source inode, or null. The destination itself does not count:
// a file that is given twice must not be replaced by a link to itself.
const char* look_up_copy(const copy_job& job) {
    const char* const earlier = inode_map_lookup(job.src_status.st_ino, job.src_status.st_dev);
    const bool is_destination = earlier != nullptr && job.dst_existed &&
                                !source_is_directory(job) && same_entry_name(earlier, job.dst_name);
    return is_destination ? nullptr : earlier;
}

// The same; where there is none, this copy is noted.
const char* remember_copy(copy_job& job) {
    const char* const earlier = look_up_copy(job);
    if (earlier == nullptr) {
        inode_map_remember(job.dst_name, job.src_status.st_ino, job.src_status.st_dev);
        job.in_inode_map = true;
    }
    return earlier;
}

bool keeps_links_of_source(const copy_job& job) {
    return job.options.keep_links && !job.options.hard_link &&
           (job.src_status.st_nlink > 1 || dereferences(job));
}

const char* find_earlier_copy(copy_job& job) {
    if (job.options.moving && job.src_status.st_nlink == 1) {
        // The source's other names may have been moved away by now.
        return look_up_copy(job);
    }
    if (keeps_links_of_source(job)) {
        return remember_copy(job);
    }
    if (source_is_directory(job)) {
        return job.command_line_pair ? remember_copy(job) : look_up_copy(job);
    }
    return nullptr;
}

stage_result judge_repeated_directory(copy_job& job, const char* earlier) {
    if (same_entry_name(job.src_name, earlier)) {
        error(0, 0, gettext("cannot copy a directory, %s, into itself, %s"),
              quote_msg_n(0, top_src_name), quote_msg_n(1, top_dst_name));
        job.copy_into_self = true;
        return ENTRY_FAILED;
    }
    if (job.options.deref_policy != DEREF_ALL) {
        error(0, 0, gettext("will not create hard link %s to directory %s"),
              quote_msg_n(0, job.dst_name), quote_msg_n(1, earlier));
        return ENTRY_FAILED;
    }
    return ENTRY_GOES_ON;
}

// A directory that cannot be examined is left for `symlink` to complain about.
bool lies_elsewhere(const char* name) {
    const unique_malloc<char> parent_name{parent_dir_or_die(name)};
    struct stat here {};
    struct stat parent {};
    return strcmp(parent_name.get(), ".") != 0 && stat(".", &here) == 0 &&
           stat(parent_name.get(), &parent) == 0 && !same_inode(here, parent);
}

// Under only_if_newer, a link that has the right value is as good as a new one. Keeps errno.
bool is_same_link_already(const copy_job& job, const char* value) {
    if (!job.options.only_if_newer || job.new_dst || !S_ISLNK(job.dst_status.st_mode)) {
        return false;
    }
    const saved_errno kept;
    const unique_malloc<char> present{read_link_alloc(job.dst_name, strlen(value))};
    return present && strcmp(present.get(), value) == 0;
}

} // namespace

bool will_link_to_earlier_copy(const copy_job& job) {
    return keeps_links_of_source(job) && look_up_copy(job) != nullptr;
}

stage_result link_to_earlier_copy(copy_job& job) {
    const char* const earlier = find_earlier_copy(job);
    if (earlier == nullptr) {
        return ENTRY_GOES_ON;
    }
    if (source_is_directory(job)) {
        return judge_repeated_directory(job, earlier);
    }
    if (!replace_by_link_to(job, earlier)) {
        return ENTRY_FAILED;
    }
    if (job.command_line_pair) {
        created_set_record(job.options, job.dst_name);
    }
    return ENTRY_DONE;
}

bool adopt_as_copy(copy_job& job) {
    const char* const earlier = remember_copy(job);
    return earlier == nullptr || replace_by_link_to(job, earlier);
}

bool hard_link_to_source(const copy_job& job) {
    return make_hard_link(job.src_name, job.dst_name, false, false, dereferences(job));
}

bool symbolic_link_to_source(const copy_job& job) {
    if (job.src_name[0] != '/' && lies_elsewhere(job.dst_name)) {
        error(0, 0, gettext("%s: can make relative symbolic links only in current directory"),
              quote_msg(job.dst_name));
        return false;
    }
    if (symlink(job.src_name, job.dst_name) != 0) {
        error(0, errno, gettext("cannot create symbolic link %s to %s"),
              quote_msg_n(0, job.dst_name), quote_msg_n(1, job.src_name));
        return false;
    }
    return true;
}

bool copy_symbolic_link(const copy_job& job) {
    const struct stat& source = job.src_status;
    const unique_malloc<char> value{
        read_link_alloc(job.src_name, static_cast<size_t>(source.st_size))};
    if (!value) {
        error(0, errno, gettext("cannot read symbolic link %s"), quote_msg(job.src_name));
        return false;
    }
    if (symlink(value.get(), job.dst_name) != 0 && !is_same_link_already(job, value.get())) {
        error(0, errno, gettext("cannot create symbolic link %s"), quote_msg(job.dst_name));
        return false;
    }
    if (job.options.keep_context) {
        reset_creation_context_or_die();
    }
    if (job.options.keep_owner && lchown(job.dst_name, source.st_uid, source.st_gid) != 0 &&
        !chown_failure_ignorable(job.options)) {
        error(0, errno, gettext("failed to preserve ownership for %s"), job.dst_name);
        return false;
    }
    return true;
}
