// Inside the walker: what the options of a walk call for.
#pragma once

#include "lib/fts.h"

[[nodiscard]] inline bool fts_has_option(const FTS& walk, int option) {
    return (walk.fts_options & option) != 0;
}

// Whether the process's working directory follows the walk.
[[nodiscard]] inline bool fts_moves_process(const FTS& walk) {
    return !fts_has_option(walk, FTS_NOCHDIR) && !fts_has_option(walk, FTS_FD_RELATIVE);
}

// Whether a file can wait to be examined until it is visited, as no comparator needs it sooner.
[[nodiscard]] inline bool fts_defers_stat(const FTS& walk) {
    return walk.fts_compar == nullptr || fts_has_option(walk, FTS_LAZY_STAT);
}

// Whether a file that is known not to be a directory need not be examined at all.
[[nodiscard]] inline bool fts_spares_stat(const FTS& walk) {
    return fts_has_option(walk, FTS_NOSTAT) && fts_has_option(walk, FTS_PHYSICAL);
}
