// Makes a directory together with its missing ancestors. Each ancestor is entered before the next
// is made, so names may be of any length, and nothing made here is reached through a symbolic link.
#pragma once

#include <cstddef>

#include <sys/types.h>

#include "lib/file-status.h"
#include "lib/savewd.h"

// As a creation mode: the directory was there already.
constexpr mode_t NOT_MADE_NOW = static_cast<mode_t>(-1);

// The results with which a make_ancestor_function says that it made the directory.
constexpr int ANCESTOR_MADE = 0;
constexpr int ANCESTOR_MADE_UNREADABLE = 1;

// Makes `component` in the working directory; `name` is the whole name up to and including it. Any
// other result, as a rule -1 with errno, is a failure, which is forgiven if it can be entered.
using make_ancestor_function = int (*)(const char* name, const char* component, void* argument);

using announce_dir_function = void (*)(const char* dir, void* argument);

// Makes and enters every ancestor of `name`. Returns the offset of the last component,
// SAVEWD_LEFT_TO_WORKER, or -1 with errno and with `name` cut after the ancestor that failed.
[[nodiscard]] ptrdiff_t make_ancestor_dirs(char* name, savewd& wd, make_ancestor_function make,
                                           void* argument);

struct dir_attributes {
    mode_t mode;
    mode_t mode_bits; // The bits that are taken from `mode`. The others stay as they are.
    uid_t owner = UNCHANGED_UID;
    gid_t group = UNCHANGED_GID;
};

struct dir_request {
    dir_attributes attributes;
    make_ancestor_function make_ancestor; // Null: the ancestors must exist.
    announce_dir_function announce;       // Called when the last component has been made.
    void* argument;                       // For both functions.
    bool preserve_existing;               // An existing directory keeps its attributes.
};

// Makes `dir`, or takes the one that exists, and gives it the attributes. False after a failure,
// which has been reported and may leave `dir` cut. True also where the work was left to a worker.
[[nodiscard]] bool make_dir_with_parents(char* dir, savewd& wd, const dir_request& request);

// Gives the attributes to the open directory, which this closes, or without one to `name`. Returns
// 0, or -1 with errno: ENOTDIR for any other kind of file.
[[nodiscard]] int dir_set_owner_mode(unique_fd directory, const char* name, mode_t creation_mode,
                                     const dir_attributes& attributes);
