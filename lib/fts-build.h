// Inside the walker: reading the current directory into a list of nodes.
#pragma once

#include "lib/fts.h"

enum fts_build_mode {
    BUILD_CHILD = 1, // For fts_children: all entries, with the walk staying where it is.
    BUILD_NAMES = 2, // The same, for a caller who wants only the names.
    BUILD_READ = 3,  // For fts_read: the next batch, with the walk moving into the directory.
};

// The entries of fts_cur, which is FTS_D, in the order in which they are to be visited.
//
// Null with errno, which is 0 when there are no entries, or no more. The walk is then where it was,
// or has been halted. The directory may have turned out to be FTS_DC or, for BUILD_READ, FTS_DNR.
// BUILD_READ notes every error in fts_errno, also one that only cut the list short.
[[nodiscard]] FTSENT* fts_build_children(FTS& walk, fts_build_mode mode);
