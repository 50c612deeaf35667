// What the copy engine remembers from one file to the next. Exhausted memory ends the program.
#pragma once

#include <sys/types.h>

#include "src/copy.h"

// The process-wide map from each source inode to the name that it was copied to. By it, hard links
// are reproduced and a directory is kept from being copied into itself.
void inode_map_init();
void inode_map_destroy();

// Stores a copy of `name`, unless the inode has a name already: then the result is that name, which
// stays the map's, and otherwise null.
const char* inode_map_remember(const char* name, ino_t inode, dev_t device);
[[nodiscard]] const char* inode_map_lookup(ino_t inode, dev_t device);
void inode_map_forget(ino_t inode, dev_t device);

// Makes the engine remember the destinations of this run, so that no later source or backup takes
// the place of one.
void created_set_init(copy_options& options);

// Counts the file that is now at `dst_name` among those destinations: for a caller that replaced a
// copy, or found none needed. Does nothing without the set or without the file.
void created_set_record(const copy_options& options, const char* dst_name);

// Makes the engine skip, with a warning, a source that it is given twice.
void seen_sources_init(copy_options& options);
