// Inside the walker: the one buffer that holds the full path of the current node. Each ancestor's
// path is a prefix of it, so to go down is to append and to go up is to cut.
#pragma once

#include <cstddef>

#include "lib/fts.h"

// Enlarges the buffer by at least `more` bytes, and points `nodes` and all that follow them (see
// fts_next_owned) at its new place. On failure the buffer stays as it was.
[[nodiscard]] bool fts_path_grow(FTS& walk, size_t more, FTSENT* nodes);

// Where the names of the directory's entries begin. The buffer must hold the directory's path.
[[nodiscard]] size_t fts_path_prefix_length(const FTS& walk, const FTSENT& directory);

// Makes the name of the root the whole path, and reduces fts_name to its last component.
void fts_path_start(FTS& walk, FTSENT& root);

// Both make the buffer the node's path. The first needs it to begin with the parent's path, the
// second with the node's own.
void fts_path_append(FTS& walk, const FTSENT& node);
void fts_path_cut(FTS& walk, const FTSENT& node);
