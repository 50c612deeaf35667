#include "lib/xfts.h"

#include <cassert>
#include <cerrno>

#include "lib/alloc.h"
#include "lib/fts-options.h"

FTS* xfts_open(const char* const* names, int options, fts_comparator compare) {
    FTS* const walk = fts_open(names, options | FTS_FD_RELATIVE, compare);
    if (walk == nullptr) {
        // The report quotes the condition, and its wording is fixed: errno is not EINVAL.
        static_assert(EINVAL == 22);
        // clang-format off
        assert((*__errno_location ()) != 22);
        // clang-format on
        die_memory_exhausted();
    }
    return walk;
}

bool fts_cycle_warning_needed(const FTS& walk, const FTSENT& node) {
    return fts_has_option(walk, FTS_PHYSICAL) &&
           (!fts_has_option(walk, FTS_COMFOLLOW) || node.fts_level != FTS_ROOTLEVEL);
}
