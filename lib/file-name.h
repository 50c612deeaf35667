// Taking slash-separated file names apart and putting them together. Only same_entry_name looks at
// the file system. New memory is the caller's to free.
#pragma once

#include <cstddef>

// Points into `name`. Trailing slashes stay part of the component: that of "a//b/" is "b/". For a
// name that is empty or all slashes, returns the empty text at its end.
[[nodiscard]] const char* last_component_of(const char* name);
[[nodiscard]] char* last_component_of(char* name);

// The length of `text` without its trailing slashes, but at least 1 unless it is empty.
[[nodiscard]] size_t base_length(const char* text);

// The length of the directory part: 1 for "a/b" and for "/a", 0 for "a/".
[[nodiscard]] size_t parent_dir_len(const char* name);

// The directory part in new memory, "." when there is none. Without memory the first form returns
// null and the second ends the program.
[[nodiscard]] char* parent_dir_alloc(const char* name);
[[nodiscard]] char* parent_dir_or_die(const char* name);

// `directory` and `name` in new memory, with one slash between them; a directory that is empty or
// all slashes is kept as it is. `name_part`, if given, is pointed at the name within the result, or
// at the slash before it when the name began with one. Without memory the first form returns null
// and the second ends the program.
[[nodiscard]] char* path_join(const char* directory, const char* name, char** name_part = nullptr);
[[nodiscard]] char* path_join_or_die(const char* directory, const char* name,
                                     char** name_part = nullptr);

// Whether the two names lead to one entry of one directory, which need not exist. When their last
// components agree and a parent directory cannot be examined, ends the program with status 1.
[[nodiscard]] bool same_entry_name(const char* first, const char* second);
