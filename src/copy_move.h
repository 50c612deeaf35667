// The copy engine's move mode.
#pragma once

#include "src/copy_job.h"

// Settles a move within one file system. Across two, clears the way for the entry to be copied.
[[nodiscard]] stage_result move_by_renaming(copy_job& job);
