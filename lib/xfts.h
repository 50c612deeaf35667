// The directory walker as our own programs use it.
#pragma once

#include "lib/fts.h"

// fts_open with FTS_FD_RELATIVE added. Never null: the options must be valid, and running out of
// memory ends the program.
[[nodiscard]] FTS* xfts_open(const char* const* names, int options, fts_comparator compare);

// Whether this FTS_DC node deserves a warning. Following a symbolic link may well lead round in a
// circle; a cycle met without doing so points to a damaged file system.
[[nodiscard]] bool fts_cycle_warning_needed(const FTS& walk, const FTSENT& node);
