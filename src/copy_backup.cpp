#include "src/copy_backup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include <error.h>
#include <libintl.h>
#include <unistd.h>

#include "lib/backup-name.h"
#include "lib/file-name.h"
#include "lib/file-set.h"
#include "lib/file-status.h"
#include "lib/quote.h"
#include "src/copy_report.h"
#include "src/copy_same_file.h"

namespace {

// The job whose destination has been moved aside and is not replaced yet. There is at most one: a
// directory that takes the place of a backup is new, so none of its entries needs another.
copy_job* job_at_risk = nullptr;
bool exit_is_watched = false;

void rescue_job_at_risk() {
    if (job_at_risk != nullptr) {
        put_backup_back(*job_at_risk);
    }
}

bool wants_backup(const copy_job& job) {
    const char* const last = last_component_of(job.src_name);
    const std::string_view base{last, base_length(last)};
    return job.options.backup_type != disabled_backups && base != "." && base != ".." &&
           (job.options.moving || !S_ISDIR(job.dst_status.st_mode));
}

bool cannot_back_up(const copy_job& job, int error_number) {
    error(0, error_number, gettext("cannot backup %s"), quote_msg(job.dst_name));
    return false;
}

// Whether the backup may take the place of `occupant`, which has its name now.
bool may_displace(const copy_job& job, const char* name, const struct stat& occupant) {
    if (source_depends_on(job, name, occupant)) {
        error(0, 0,
              job.options.moving ? gettext("backing up %s would destroy source;  %s not moved")
                                 : gettext("backing up %s would destroy source;  %s not copied"),
              quote_msg_n(0, job.dst_name), quote_msg_n(1, job.src_name));
        return false;
    }
    return !file_set_contains(job.options.created_set, name, occupant) ||
           cannot_back_up(job, EEXIST);
}

bool move_aside(copy_job& job, unique_malloc<char> name) {
    struct stat occupant {};
    const bool occupied = lstat(name.get(), &occupant) == 0;
    if (!occupied && errno != ENOENT) {
        return cannot_back_up(job, errno);
    }
    if (occupied && !may_displace(job, name.get(), occupant)) {
        return false;
    }
    if (rename(job.dst_name, name.get()) != 0) {
        return errno == ENOENT || cannot_back_up(job, errno);
    }
    // `rename` leaves both names of one file in place.
    const bool is_second_name =
        occupied && same_inode(occupant, job.dst_status) && occupant.st_nlink > 1;
    if (is_second_name && unlink(job.dst_name) != 0 && errno != ENOENT) {
        return cannot_back_up(job, errno);
    }
    job.backup_name = std::move(name);
    job_at_risk = &job;
    return true;
}

// A move may have put a file in the place of a directory or the other way round, and `rename`
// replaces neither by the other.
bool rename_back(const char* backup_name, const char* dst_name) {
    return rename(backup_name, dst_name) == 0 ||
           ((errno == ENOTDIR || errno == EISDIR) && remove(dst_name) == 0 &&
            rename(backup_name, dst_name) == 0);
}

} // namespace

stage_result back_up_destination(copy_job& job) {
    if (!wants_backup(job)) {
        return ENTRY_GOES_ON;
    }
    if (!exit_is_watched) {
        exit_is_watched = atexit(rescue_job_at_risk) == 0;
    }
    unique_malloc<char> name{backup_name_for(job.dst_name, job.options.backup_type)};
    job.new_dst = name ? move_aside(job, std::move(name)) : cannot_back_up(job, errno);
    return go_on_if(job.new_dst);
}

void keep_backup(copy_job& job) {
    if (job_at_risk == &job) {
        job_at_risk = nullptr;
    }
}

void put_backup_back(copy_job& job) {
    const unique_malloc<char> name = std::move(job.backup_name);
    if (!name) {
        return;
    }
    job_at_risk = nullptr;
    if (!rename_back(name.get(), job.dst_name)) {
        error(0, errno, gettext("cannot un-backup %s"), quote_msg(job.dst_name));
    } else if (job.options.verbose) {
        print_unbackup_line(name.get(), job.dst_name);
    }
}
