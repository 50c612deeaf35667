#include "lib/fts-build.h"

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <utility>

#include <dirent.h>
#include <fcntl.h>

#include "lib/fts-cycle.h"
#include "lib/fts-file-system.h"
#include "lib/fts-move.h"
#include "lib/fts-node.h"
#include "lib/fts-options.h"
#include "lib/fts-path.h"

namespace {

// Bounds the memory that one huge directory takes.
constexpr size_t BATCH_ENTRIES = 100000;

// Up to here the order in which files are examined makes no difference worth a sort.
constexpr size_t FEW_ENTRIES = 10000;

struct listing {
    FTS& walk;
    FTSENT& directory;
    fts_build_mode mode;
    fts_node_list entries{};
    bool changed_into = false;
    int error = 0;
};

// Gives the directory up because of errno. Returns false.
bool fail(listing& job) {
    job.error = errno;
    if (job.mode == BUILD_READ) {
        job.directory.fts_errno = errno;
    }
    fts_close_stream(job.directory);
    return false;
}

bool fail_for_good(listing& job) {
    fts_halt(job.walk);
    return fail(job);
}

bool open_stream(listing& job) {
    unique_fd fd = fts_open_node(job.walk, job.directory);
    job.directory.fts_dir_stream = fd ? fdopendir(fd.get()) : nullptr;
    if (job.directory.fts_dir_stream != nullptr) {
        std::ignore = fd.release();
        return true;
    }
    if (job.mode == BUILD_READ) {
        fts_leave_dir(job.walk, job.directory);
        job.directory.fts_info = FTS_DNR;
    }
    return fail(job);
}

// What was opened need not be what was examined: opening may have mounted something there.
bool renew_identity(listing& job) {
    FTSENT& directory = job.directory;
    struct stat status {};
    if (fstat(dirfd(directory.fts_dir_stream), &status) != 0) {
        return fail(job);
    }
    fts_leave_dir(job.walk, directory);
    directory.fts_stat_buf = status;
    fts_expect_subdirs(job.walk.fts_options, directory);
    if (!fts_enter_dir(job.walk, directory)) {
        return fail_for_good(job);
    }
    if (directory.fts_info == FTS_DC) {
        // No further visit will tell a caller of fts_children, who would take it for empty.
        job.error = ELOOP;
        fts_close_stream(directory);
        return false;
    }
    return true;
}

bool needs_changing_into(const listing& job) {
    const bool is_leaf = fts_spares_stat(job.walk) && job.directory.fts_subdirs_left == 0;
    return job.mode == BUILD_READ || (job.mode == BUILD_CHILD && !is_leaf);
}

bool change_into(listing& job) {
    job.changed_into = fts_change_dir(job.walk, dirfd(job.directory.fts_dir_stream));
    fts_set_flag(job.directory, FTS_DONTCHDIR, !job.changed_into);
    return job.changed_into || fail(job);
}

bool begin_reading(listing& job) {
    return open_stream(job) &&
           (!fts_has_option(job.walk, FTS_HASH_CYCLES) || renew_identity(job)) &&
           (!needs_changing_into(job) || change_into(job));
}

// The type bits of the entry's mode, or 0 when the directory does not tell.
mode_t type_of(const dirent& entry) {
    switch (entry.d_type) {
    case DT_FIFO:
    case DT_CHR:
    case DT_DIR:
    case DT_BLK:
    case DT_REG:
    case DT_LNK:
    case DT_SOCK:
        return DTTOIF(mode_t{entry.d_type});
    default:
        return 0;
    }
}

void examine_later(const FTS& walk, FTSENT& node, const dirent& entry) {
    const mode_t type = type_of(entry);
    const bool type_suffices = fts_spares_stat(walk) && type != 0 && type != S_IFDIR;
    node.fts_stat_buf.st_ino = entry.d_ino;
    node.fts_stat_buf.st_mode = type;
    fts_defer_stat(node, type_suffices ? FTS_STAT_NOT_NEEDED : FTS_STAT_NEEDED);
}

// A bare name is reached through the stream, for the walk may not have changed into the directory.
void examine_now(const listing& job, FTSENT& node) {
    FTS& walk = job.walk;
    const int from =
        fts_has_option(walk, FTS_NOCHDIR) ? AT_FDCWD : dirfd(job.directory.fts_dir_stream);
    fts_path_append(walk, node);
    node.fts_info = fts_stat_node(from, walk.fts_options, node, false);
    fts_path_cut(walk, job.directory);
}

// False for want of memory.
bool add_entry(listing& job, const dirent& entry) {
    FTS& walk = job.walk;
    FTSENT* const node = fts_node_new(walk, &job.directory, entry.d_name);
    if (node == nullptr) {
        return false;
    }
    fts_append_node(job.entries, *node);
    node->fts_pathlen = fts_path_prefix_length(walk, job.directory) + node->fts_namelen;
    if (node->fts_pathlen >= walk.fts_pathlen &&
        !fts_path_grow(walk, node->fts_pathlen + 1, job.entries.first.get())) {
        return false;
    }
    if (fts_has_option(walk, FTS_NOCHDIR)) {
        node->fts_accpath = walk.fts_path;
    }
    if (fts_defers_stat(walk)) {
        examine_later(walk, *node, entry);
    } else {
        examine_now(job, *node);
    }
    return true;
}

bool is_wanted(const FTS& walk, std::string_view name) {
    return fts_has_option(walk, FTS_SEEDOT) || (name != "." && name != "..");
}

// Leaves the stream open only when the batch is full. A comparator must see all entries at once.
void read_entries(listing& job) {
    const bool in_batches = job.mode == BUILD_READ && job.walk.fts_compar == nullptr;
    const size_t limit = in_batches ? BATCH_ENTRIES : SIZE_MAX;
    while (job.directory.fts_dir_stream != nullptr && job.entries.count < limit) {
        errno = 0;
        const dirent* const entry = readdir(job.directory.fts_dir_stream);
        if (entry == nullptr && errno == 0) {
            fts_close_stream(job.directory);
        } else if (entry == nullptr) {
            fail(job);
        } else if (is_wanted(job.walk, entry->d_name) && !add_entry(job, *entry)) {
            fail_for_good(job);
        }
    }
}

// The walk can visit part of a directory and report the error afterwards. A caller who is handed
// the list would take it for the whole.
bool has_result(const listing& job) {
    return job.entries.count != 0 && !fts_has_option(job.walk, FTS_HALTED) &&
           (job.error == 0 || job.mode == BUILD_READ);
}

fts_comparator order_for(const listing& job) {
    const bool by_inode = job.walk.fts_compar == nullptr && job.entries.count > FEW_ENTRIES &&
                          fts_inode_order_pays(job.walk);
    return by_inode ? fts_compare_inode : job.walk.fts_compar;
}

} // namespace

FTSENT* fts_build_children(FTS& walk, fts_build_mode mode) {
    listing job{walk, *walk.fts_cur, mode};
    if (job.directory.fts_dir_stream != nullptr || begin_reading(job)) {
        read_entries(job);
    }
    const bool stays_inside = mode == BUILD_READ && has_result(job);
    if (job.changed_into && !stays_inside && !fts_change_back(walk, job.directory)) {
        fail_for_good(job);
    }
    if (!has_result(job)) {
        errno = job.error;
        return nullptr;
    }
    const fts_comparator order = order_for(job);
    return fts_sort_nodes(walk, std::move(job.entries), order);
}
