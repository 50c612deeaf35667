// The record that the stages of copying one entry pass on to each other. Private to the engine.
#pragma once

#include <span>

#include <sys/stat.h>

#include "lib/guards.h"
#include "src/copy.h"

// One of the source directories that are being copied above an entry.
struct ancestor_dir {
    const ancestor_dir* next; // The level above, or null.
    ino_t inode;
    dev_t device;
};

struct copy_job {
    // What the caller of copy_entry gives.
    const char* src_name;
    const char* dst_name;
    bool new_dst;                     // Nothing is in the way of the destination. Kept up to date.
    const struct stat* parent_status; // Of the directory that holds the source, when recursing.
    const ancestor_dir* ancestors;
    const copy_options& options;
    bool command_line_pair; // Given to copy_path, not met inside a directory.
    bool& first_dir_created;
    bool& copy_into_self;
    bool* rename_succeeded; // May be null.

    // What the stages find out.
    struct stat src_status;  // Read once, at the start.
    struct stat open_status; // Of src_file.
    struct stat dst_status;  // Of the old destination, later of the new file or directory.
    bool dst_entry_seen;     // The destination has been looked up without following a link.
    bool dst_existed;        // Unlike new_dst, not changed by a backup or a removal.
    unique_fd src_file;
    unique_fd dst_file;

    // What is left to be finished.
    mode_t mode_bits;           // That the new destination is meant to have.
    mode_t omitted_permissions; // Held back until it is complete and has its owner.
    bool restore_dir_mode;      // A new directory had to be opened up in order to be filled.
    bool dir_incomplete;        // Some of its entries could not be copied.

    // What a failure must undo.
    unique_malloc<char> backup_name; // Null unless a backup has been made.
    bool in_inode_map;
    bool context_prepared;
};

enum stage_result {
    ENTRY_GOES_ON,
    ENTRY_DONE,   // Complete, or skipped by a rule that counts as success.
    ENTRY_FAILED, // And the failure has been reported.
};

using copy_stage = stage_result (*)(copy_job& job);

// Runs the stages in turn until one of them settles the entry.
[[nodiscard]] inline stage_result run_stages(std::span<const copy_stage> stages, copy_job& job) {
    for (const copy_stage stage : stages) {
        if (const stage_result result = stage(job); result != ENTRY_GOES_ON) {
            return result;
        }
    }
    return ENTRY_GOES_ON;
}

[[nodiscard]] inline stage_result go_on_if(bool succeeded) {
    return succeeded ? ENTRY_GOES_ON : ENTRY_FAILED;
}

[[nodiscard]] inline bool source_is_directory(const copy_job& job) {
    return S_ISDIR(job.src_status.st_mode);
}

// Whether the copy is a regular file, filled with what can be read from the source.
[[nodiscard]] inline bool copies_contents(const copy_job& job) {
    const mode_t mode = job.src_status.st_mode;
    const bool readable =
        S_ISREG(mode) || (job.options.specials_as_regular && !S_ISDIR(mode) && !S_ISLNK(mode));
    return readable && !job.options.symbolic_link && !job.options.hard_link;
}

// Tells the caller of a move that it must not go on to remove the source.
inline void note_source_settled(copy_job& job) {
    if (job.rename_succeeded != nullptr) {
        *job.rename_succeeded = true;
    }
}
