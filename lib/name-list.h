// All the names in a directory, but "." and "..", in one block of memory: each name is ended by a
// NUL, and the list by one more.
#pragma once

#include <dirent.h>
#include <sys/types.h>

enum name_order { NAMES_UNSORTED, NAMES_BY_NAME, NAMES_BY_INODE };

// The block, which the caller frees, or null with errno. Exhausted memory ends the program.
[[nodiscard]] char* dir_names(const char* directory, name_order order);

// The same for what is left to read of `stream`, which stays open.
[[nodiscard]] char* dir_names_from_stream(DIR* stream, name_order order);

struct listed_name {
    const char* name;
    ino_t inode;
};

// The two orders: negative, 0 or positive as `first` goes before, with or after `second`.
[[nodiscard]] int dir_names_by_name(const listed_name& first, const listed_name& second);
[[nodiscard]] int dir_names_by_inode(const listed_name& first, const listed_name& second);
