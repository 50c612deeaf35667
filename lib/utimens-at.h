// Setting the times of a name relative to a directory descriptor, on any kernel. Times and results
// are as in utimens.h; `flags` is 0 or AT_SYMLINK_NOFOLLOW.
#pragma once

#include <array>
#include <ctime>

// `utimensat`, with at_dir_fallback_times behind it.
[[nodiscard]] int utimensat_compat(int directory, const char* name, const timespec times[2],
                                   int flags);
[[nodiscard]] int set_link_times_at(int directory, const char* name, const timespec times[2]);

// Reaches the name through /proc, or else by changing into the directory and back. Ends the program
// when the working directory cannot be saved or restored.
[[nodiscard]] int at_dir_fallback_times(int directory, const char* name, const timespec times[2],
                                        int flags);

using proc_path_buffer = std::array<char, 4032>;

// A name under /proc for `name` in `directory`; an empty name stays empty. It is in `buffer` or, if
// it does not fit, in new memory that the caller frees. Null without such a /proc, or without
// memory.
[[nodiscard]] char* proc_fd_path(proc_path_buffer& buffer, int directory, const char* name);
