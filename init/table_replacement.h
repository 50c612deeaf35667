// Puts a new table in the place of the current one. This is the only place where init stops
// processes, be it for a changed file or for a changed run level.
#pragma once

// The seconds that processes get between SIGTERM and SIGKILL.
extern int sleep_seconds_setting;

// Reads /etc/inittab and makes it the current table. Processes that do not belong in it, or in
// the current run level, are stopped first, which takes at most the grace time and one second.
// The others go on under their new entries. Every reference to an old entry ends here.
void load_entry_table();
