// Inside the walker: the directories that are being walked, so that a cycle is noticed. The rule is
// that a node has been entered, and not yet left, for just as long as it is a visited FTS_D.
#pragma once

#include "lib/fts.h"

// False for want of memory.
[[nodiscard]] bool fts_cycle_state_new(FTS& walk);
void fts_cycle_state_free(FTS& walk);

// Enters an FTS_D node, or turns it into FTS_DC when it closes a cycle. False for want of memory.
[[nodiscard]] bool fts_enter_dir(FTS& walk, FTSENT& directory);

// The node must still have the status with which it was entered.
void fts_leave_dir(FTS& walk, const FTSENT& directory);
