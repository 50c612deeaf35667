// The brake on entries that respawn: ten starts in two minutes, then five minutes of rest.
#pragma once

#include <ctime>

#include "init/entry_table.h"

// Counts a start at the time `now`, and returns whether it may go ahead. When not, the entry has
// been reported and put to rest, and an alarm will wake the main loop.
[[nodiscard]] bool admit_respawn(inittab_entry& entry, time_t now);

// Ends the rests that are over, and sets the alarm for the last of the others.
void end_respawn_rests(time_t now);

// Gives every entry a clean slate, resting or not.
void reset_respawn_limits();
