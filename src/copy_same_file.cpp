#include "src/copy_same_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "lib/alloc.h"
#include "lib/file-name.h"
#include "lib/file-status.h"
#include "lib/links.h"

namespace {

// As many as the kernel follows for one name.
constexpr int MOST_LINKS = 40;

// Retraces how a name is resolved, on the lookout for one directory entry.
struct entry_search {
    const char* name;
    const struct stat& status;
    int links_left = MOST_LINKS;
};

bool is_sought_entry(const entry_search& search, const char* name, const struct stat& status) {
    // Names are compared only where they must be: a file system may take two spellings for one.
    return same_inode(status, search.status) &&
           (status.st_nlink == 1 || S_ISDIR(status.st_mode) || same_entry_name(name, search.name));
}

bool path_meets_entry(entry_search& search, char* path, char* unexamined, bool follow_last);

bool link_meets_entry(entry_search& search, const char* link, const struct stat& status) {
    const unique_malloc<char> value{read_link_alloc(link, static_cast<size_t>(status.st_size))};
    if (!value || --search.links_left < 0) {
        return true;
    }
    if (*value == '/') {
        return path_meets_entry(search, value.get(), value.get(), true);
    }
    const unique_malloc<char> directory{parent_dir_or_die(link)};
    char* unexamined = nullptr;
    const unique_malloc<char> path{path_join_or_die(directory.get(), value.get(), &unexamined)};
    return path_meets_entry(search, path.get(), unexamined, true);
}

bool step_meets_entry(entry_search& search, const char* step, bool follow) {
    struct stat status {};
    if (lstat(step, &status) != 0) {
        // The links of /proc lead to open files, whatever has become of the names that they show.
        return errno != ENOENT && errno != ENOTDIR && errno != EACCES;
    }
    return is_sought_entry(search, step, status) ||
           (follow && S_ISLNK(status.st_mode) && link_meets_entry(search, step, status));
}

// Takes one step for each component from `unexamined` on, by cutting `path` short after it.
bool path_meets_entry(entry_search& search, char* path, char* unexamined, bool follow_last) {
    for (char* end = unexamined + strspn(unexamined, "/"); *end != '\0'; end += strspn(end, "/")) {
        end += strcspn(end, "/");
        const char separator = std::exchange(*end, '\0');
        if (step_meets_entry(search, path, separator == '/' || follow_last)) {
            return true;
        }
        *end = separator;
    }
    return false;
}

// The two names as they are, without following a symbolic link.
struct entry_pair {
    struct stat src;
    struct stat dst;
};

same_file_verdict allowed_if(bool harmless) {
    return harmless ? COPY_ALLOWED : COPY_REFUSED;
}

bool names_differ(const copy_job& job) {
    return !same_entry_name(job.src_name, job.dst_name);
}

same_file_verdict judge_with_backup(const copy_job& job, const entry_pair& entries) {
    if (same_inode(entries.src, entries.dst)) {
        return allowed_if(names_differ(job));
    }
    // The backup would take away the file that the source is about to be read from.
    const bool reads_through_link = !job.options.moving && job.options.deref_policy != DEREF_NONE &&
                                    S_ISLNK(entries.src.st_mode);
    return allowed_if(!reads_through_link || S_ISLNK(entries.dst.st_mode));
}

// For links that are not followed, what counts is whether both names end at one file.
same_file_verdict judge_by_targets(const copy_job& job, entry_pair targets) {
    if ((S_ISLNK(targets.src.st_mode) && stat(job.src_name, &targets.src) != 0) ||
        (S_ISLNK(targets.dst.st_mode) && stat(job.dst_name, &targets.dst) != 0) ||
        !same_inode(targets.src, targets.dst)) {
        return COPY_ALLOWED;
    }
    return job.options.hard_link ? COPY_NEEDLESS : COPY_REFUSED;
}

same_file_verdict judge_without_backup(const copy_job& job, const entry_pair& entries) {
    const copy_options& options = job.options;
    const bool same_link = same_inode(entries.src, entries.dst);
    const bool dst_has_other_names = entries.dst.st_nlink > 1;

    if (options.moving || options.unlink_before_open) {
        if (S_ISLNK(entries.dst.st_mode)) {
            return COPY_ALLOWED;
        }
        if (same_link && dst_has_other_names && names_differ(job)) {
            // `rename` does nothing at all to two names of one file.
            return options.moving ? COPY_NEEDLESS_LINK : COPY_ALLOWED;
        }
    }
    if (!same_link && !S_ISLNK(entries.src.st_mode) && !S_ISLNK(entries.dst.st_mode)) {
        return COPY_ALLOWED;
    }
    if (options.moving && S_ISLNK(job.src_status.st_mode) && dst_has_other_names) {
        if (const unique_malloc<char> target{canonicalize_file_name(job.src_name)}) {
            return allowed_if(!same_entry_name(target.get(), job.dst_name));
        }
    }
    return options.deref_policy == DEREF_NONE ? judge_by_targets(job, entries) : COPY_REFUSED;
}

same_file_verdict judge_entries(const copy_job& job, const entry_pair& entries) {
    const bool backs_up = job.options.backup_type != disabled_backups;
    if (S_ISLNK(entries.src.st_mode) && S_ISLNK(entries.dst.st_mode) &&
        job.options.deref_policy == DEREF_NONE) {
        return !backs_up && same_inode(entries.src, entries.dst) ? COPY_NEEDLESS_LINK
                                                                 : COPY_ALLOWED;
    }
    return backs_up ? judge_with_backup(job, entries) : judge_without_backup(job, entries);
}

} // namespace

same_file_verdict judge_same_file(const copy_job& job) {
    const bool same = same_inode(job.src_status, job.dst_status);
    if (same && job.options.hard_link) {
        return COPY_NEEDLESS;
    }
    if (S_ISLNK(job.dst_status.st_mode) && source_depends_on(job, job.dst_name, job.dst_status)) {
        return COPY_REFUSED;
    }
    entry_pair entries{.src = job.src_status, .dst = job.dst_status};
    if (job.options.deref_policy == DEREF_NONE) {
        return judge_entries(job, entries);
    }
    if (!same) {
        return COPY_ALLOWED;
    }
    if (lstat(job.dst_name, &entries.dst) != 0 || lstat(job.src_name, &entries.src) != 0) {
        // Only a name that has gone proves that the two are no longer one file.
        return allowed_if(errno == ENOENT);
    }
    return judge_entries(job, entries);
}

bool source_depends_on(const copy_job& job, const char* name, const struct stat& entry) {
    if (!S_ISLNK(entry.st_mode) && !S_ISDIR(entry.st_mode) && !same_inode(entry, job.src_status)) {
        return false;
    }
    entry_search search{.name = name, .status = entry};
    const unique_malloc<char> path{strdup_or_die(job.src_name)};
    return path_meets_entry(search, path.get(), path.get(), job.options.deref_policy != DEREF_NONE);
}
