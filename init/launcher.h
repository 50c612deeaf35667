// Starts the process of one entry, in a session of its own and with the console on descriptors
// 0 to 2. During the boot and in single user, a process that is waited for also gets the console
// as its controlling terminal.
#pragma once

#include "init/entry_table.h"

// Returns the pid, which is in `pid_out` before the SIGCHLD handler can look for it; -1 when the
// entry respawns too fast. A fork that fails is tried again for ever. The caller has already set
// ENTRY_RUNNING, and ENTRY_WAITING where it applies.
pid_t launch_entry(inittab_entry& entry, pid_t& pid_out);

// Reaps children until this one has ended, or none is left. SIGCHLD must have its default action.
void wait_for_child(pid_t pid);
