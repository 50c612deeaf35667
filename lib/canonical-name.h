// The one absolute name of a file: no "." or "..", no spare slashes and no symbolic links.
#pragma once

// How much of the name must exist, to which CANON_NO_LINKS may be added.
using canon_mode = unsigned int;
constexpr canon_mode CANON_ALL_EXIST = 0;
constexpr canon_mode CANON_PARENTS_EXIST = 1; // All but the last component.
constexpr canon_mode CANON_NONE_EXIST = 2;
constexpr canon_mode CANON_NO_LINKS = 4; // Symbolic links are left as they are.

// The name in new memory that the caller frees, or null with errno. Links that loop, or more than
// 40 of them, are ELOOP; under CANON_NONE_EXIST such a link stays in the name instead. Exhausted
// memory ends the program.
[[nodiscard]] char* canonical_file_name(const char* name, canon_mode mode);
