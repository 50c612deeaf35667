// Turns an entry's command into a running program, in one of three ways: through /etc/initscript
// where there is one (but not in single user), through the shell where the command needs it, or
// directly.
#pragma once

#include "init/entry_table.h"

// For a child of process 1. Returns only when nothing could be executed, and has then said so.
void execute_command(const inittab_entry& entry);
