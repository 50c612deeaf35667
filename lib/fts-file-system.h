// Inside the walker: the short cuts that depend on the type of file system. Both questions are
// about the directory that the walk is in, and only FTS_FD_RELATIVE walks ever hear yes.
#pragma once

#include "lib/fts.h"

// Whether the link count of `directory` is sure to tell how many subdirectories it has.
[[nodiscard]] bool fts_link_count_is_exact(FTS& walk, const FTSENT& directory);

// Whether its files are examined faster in the order of their inode numbers.
[[nodiscard]] bool fts_inode_order_pays(const FTS& walk);
