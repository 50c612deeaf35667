// The rules for a destination that exists already.
#pragma once

#include "src/copy_job.h"

// Decides whether the destination may be replaced, asking the user if need be. Then it is backed
// up, removed, or left to be written into.
[[nodiscard]] stage_result make_way_for_copy(copy_job& job);
