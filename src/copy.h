// The copy engine: copies, links or moves one source name to one destination name, under a record
// of options that the caller fills once for a whole run.
#pragma once

#include <sys/types.h>

#include "lib/backup-name.h"
#include "lib/hash-table.h"

// Which symbolic links among the sources are followed.
enum deref_mode : unsigned {
    DEREF_UNSET = 1, // Read through, but not followed where hard links are made.
    DEREF_NONE,
    DEREF_ARGS_ONLY, // Those given to copy_path, not those met inside a directory.
    DEREF_ALL,
};

// Whether an existing destination is replaced.
enum prompt_mode : unsigned {
    PROMPT_ALWAYS_YES = 1,
    PROMPT_ALWAYS_NO,
    PROMPT_ASK,
    PROMPT_UNSET, // Ask only when a move at a terminal meets a destination that is not writable.
};

enum sparse_policy : unsigned {
    SPARSE_NEVER = 1,
    SPARSE_AUTO,   // The holes of a sparse source stay holes.
    SPARSE_ALWAYS, // Long runs of zeros become holes too.
};

enum reflink_policy : unsigned {
    REFLINK_NEVER,
    REFLINK_AUTO,   // Clone the data where the file system can, else copy it.
    REFLINK_ALWAYS, // Clone or fail. Only with SPARSE_AUTO.
};

struct copy_options {
    backup_kind backup_type;
    deref_mode deref_policy;
    prompt_mode prompt_policy;
    sparse_policy sparse_mode;
    mode_t create_mode; // For every new destination, under use_create_mode.

    bool specials_as_regular;      // Read a FIFO or a device instead of making another.
    bool unlink_before_open;       // Replace an existing destination instead of writing into it.
    bool unlink_after_failed_open; // The same, but only when it cannot be opened.
    bool hard_link;                // Make hard links instead of copies.
    bool moving;                   // Rename. Across devices, copy: the caller removes the source.
    bool may_chown_others;         // A refused change of owner is worth reporting.
    bool may_override_owner;       // So is a refused change of permissions.
    bool stay_on_one_fs;

    bool keep_owner;
    bool keep_mode; // With the access control lists.
    bool keep_times;
    bool no_keep_mode_explicit; // 0666 for files and 0777 for the rest, less the umask.
    bool set_default_context;   // Label each destination as the SELinux policy says for its path.
    bool keep_links;            // Sources that are hard links of each other stay so.
    bool copy_data;
    bool keep_failure_fatal; // Losing the owner, the times or the mode fails the copy.
    bool keep_context;
    bool keep_context_failure_fatal;
    bool keep_xattrs;
    bool keep_xattrs_failure_fatal;
    bool fewer_diagnostics; // Say nothing of a lost context or attribute unless that is fatal.

    bool copy_recursively;
    bool use_create_mode;
    bool symbolic_link; // Make symbolic links instead of copies. Not with hard_link.
    bool only_if_newer;
    bool verbose;
    bool stdin_is_tty;
    bool open_dangling_symlink; // Create the file that such a destination points to.
    reflink_policy reflink_mode;

    // Optional; see copy_sets.h.
    hash_chain_table* created_set;
    hash_chain_table* seen_sources;
};

// The two names of the latest call of copy_path, borrowed, for messages about a whole tree.
extern const char* top_src_name;
extern const char* top_dst_name;

// Zeroes the record and notes whether the process is the super-user's. The caller must still choose
// a sparse_mode.
void copy_options_clear(copy_options& options);

// Copies the source, or skips it by a rule that counts as success; false after a failure, which has
// been reported and has put a backup back. Options that contradict each other abort. The inode map
// of copy_sets.h must exist.
//
// `nonexistent_dst` promises that there is no destination yet. `copy_into_self` tells that a
// directory would have ended up inside itself, which is a failure whatever the result. A move
// stores in `rename_succeeded`, unless that is null, that there is no source left to remove.
[[nodiscard]] bool copy_path(const char* src_name, const char* dst_name, bool nonexistent_dst,
                             const copy_options& options, bool& copy_into_self,
                             bool* rename_succeeded);
