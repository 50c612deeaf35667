// The directory walker: visits file trees depth first, each directory before and after its contents
// and every other file once. The five functions, the records and the numbers are a published
// interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include <dirent.h>
#include <sys/stat.h>

#include "lib/fd-ring.h"

struct cycle_probe;
struct hash_chain_table;
struct FTS;

// The options of a walk. One of FTS_LOGICAL and FTS_PHYSICAL is required. Unless FTS_NOCHDIR or
// FTS_FD_RELATIVE, which exclude each other, is in force, the process's working directory follows
// the walk.
constexpr int FTS_COMFOLLOW = 0x1;         // Follow the symbolic links among the roots.
constexpr int FTS_LOGICAL = 0x2;           // Follow all symbolic links. Forces FTS_NOCHDIR.
constexpr int FTS_NOCHDIR = 0x4;           // Reach files by their full paths.
constexpr int FTS_NOSTAT = 0x8;            // With FTS_PHYSICAL: examine only possible directories.
constexpr int FTS_PHYSICAL = 0x10;         // Do not follow symbolic links.
constexpr int FTS_SEEDOT = 0x20;           // Visit "." and ".." too.
constexpr int FTS_XDEV = 0x40;             // Stay on the device of the root.
constexpr int FTS_WHITEOUT = 0x80;         // No effect.
constexpr int FTS_HASH_CYCLES = 0x100;     // Spend memory to notice a cycle in its first round.
constexpr int FTS_FD_RELATIVE = 0x200;     // Reach files relative to fts_dir_fd.
constexpr int FTS_LAZY_STAT = 0x400;       // The comparator does not need fts_stat_buf.
constexpr int FTS_NO_ATIME_UPDATE = 0x800; // Leave the access times of directories alone.
constexpr int FTS_KEEP_NAMES = 0x1000;     // Do not trim the trailing slashes of the roots.

// What the walker itself notes in fts_options.
constexpr int FTS_NAMEONLY = 0x2000; // fts_child has only names. Also the option of fts_children.
constexpr int FTS_HALTED = 0x4000;   // An error has ended the walk.

// The bits of fts_flags.
constexpr uint16_t FTS_DONTCHDIR = 0x1; // The walk could not change into this directory.
constexpr uint16_t FTS_SYMFOLLOW = 0x2; // fts_symfd is open.

// The instructions of fts_set.
constexpr uint16_t FTS_AGAIN = 1;  // Examine the file anew and visit it again.
constexpr uint16_t FTS_FOLLOW = 2; // Visit what this link leads to. FTS_PHYSICAL will not open it.
constexpr uint16_t FTS_NOINSTR = 3;
constexpr uint16_t FTS_SKIP = 4; // Leave out this directory's contents.

constexpr int FTS_ROOTPARENTLEVEL = -1;
constexpr int FTS_ROOTLEVEL = 0;

// What st_size holds in an FTS_NSOK node. Beside it, only st_ino and the type in st_mode are known.
constexpr off_t FTS_STAT_NOT_NEEDED = 1;
constexpr off_t FTS_STAT_NEEDED = 2;

enum fts_kind : uint16_t {
    FTS_D = 1,       // A directory, before its contents.
    FTS_DC = 2,      // A directory that closes a cycle; it is not entered.
    FTS_DEFAULT = 3, // A file of a type that has no kind of its own.
    FTS_DNR = 4,     // In place of FTS_DP: the directory could not be opened.
    FTS_DOT = 5,     // "." or "..".
    FTS_DP = 6,      // A directory, after its contents.
    FTS_ERR = 7,     // Any other error, such as a directory that could not be read to its end.
    FTS_F = 8,       // A regular file.
    FTS_INIT = 9,    // The current node before the first fts_read.
    FTS_NS = 10,     // The file could not be examined.
    FTS_NSOK = 11,   // The file has not been examined.
    FTS_SL = 12,     // A symbolic link.
    FTS_SLNONE = 13, // A symbolic link that was to be followed and leads nowhere.
    FTS_W = 14,      // Never produced.
};

// One file. It belongs to the walk, and lasts until the walk has moved past it.
struct FTSENT {
    FTSENT* fts_cycle;   // For FTS_DC: the ancestor that it repeats if known, else the node itself.
    FTSENT* fts_parent;  // The roots share one, at FTS_ROOTPARENTLEVEL.
    FTSENT* fts_link;    // The next sibling.
    DIR* fts_dir_stream; // Open between the batches of a huge directory.
    long fts_number;     // For the caller; starts as 0.
    void* fts_pointer;   // For the caller; starts as null.
    char* fts_accpath;   // The name that reaches the file from the walk's fts_dir_fd.
    char* fts_path;      // The full path, while this is the current node.
    int fts_errno;       // Why the kind is FTS_DNR, FTS_ERR or FTS_NS.
    int fts_symfd;       // The way back out of a followed link.
    size_t fts_pathlen;
    FTS* fts_walker;
    int fts_level;
    size_t fts_namelen;
    int fts_subdirs_left; // Subdirectories that the link count promises and the walk has not met.
    fts_kind fts_info;
    uint16_t fts_flags;
    uint16_t fts_instr;
    struct stat fts_stat_buf;
    __extension__ char fts_name[]; // The last component.
};

// Orders siblings: negative, zero or positive.
using fts_comparator = int (*)(const FTSENT** a, const FTSENT** b);

// One walk. Callers only read it.
struct FTS {
    FTSENT* fts_cur;
    FTSENT* fts_child;  // The list that fts_children made.
    FTSENT** fts_array; // Room for sorting fts_nitems nodes.
    uint64_t fts_dev;   // The device of the current root.
    char* fts_path;     // The buffer of fts_pathlen bytes that all nodes share.
    int fts_rfd;        // The start directory, when the working directory follows the walk.
    int fts_dir_fd;     // The walk's directory under FTS_FD_RELATIVE; otherwise AT_FDCWD.
    size_t fts_pathlen;
    size_t fts_nitems;
    fts_comparator fts_compar;
    int fts_options;
    hash_chain_table* fts_fs_kinds; // Which devices have link counts that can be trusted.
    union {
        hash_chain_table* active_dirs; // Under FTS_LOGICAL or FTS_HASH_CYCLES.
        cycle_probe* probe;
    } fts_cycle_state;
    fd_ring fts_fd_cache; // The nearest ancestors of fts_dir_fd.
};

#pragma GCC visibility push(default)
extern "C" {

// Begins a walk over `names`, a list that ends with null. Without a comparator the roots come in
// the order given, and the order within a directory is the walker's. Null with errno on failure,
// EINVAL for bad options.
[[nodiscard]] FTS* fts_open(const char* const* names, int options, fts_comparator compare);

// The next node. Null with errno 0 at the end, and with the error when the walk cannot go on.
[[nodiscard]] FTSENT* fts_read(FTS* walk);

// The entries of the FTS_D node just read, or the roots before the first read, linked by fts_link.
// `option` is 0 or FTS_NAMEONLY. Null with errno, which is 0 when there is nothing to list, and
// ELOOP when the node turns into FTS_DC on being opened.
[[nodiscard]] FTSENT* fts_children(FTS* walk, int option);

// Leaves an instruction (or 0 for none) for when fts_read moves on from the node. On a listed entry
// that is neither a root nor first in its list, FTS_SKIP and FTS_FOLLOW act sooner, in place of the
// visit. Returns 0, or 1 with EINVAL.
int fts_set(FTS* walk, FTSENT* node, int instruction);

// Ends the walk at any point, releases all of it and goes back to the start directory. Returns 0,
// or -1 with errno.
int fts_close(FTS* walk);
}
#pragma GCC visibility pop
