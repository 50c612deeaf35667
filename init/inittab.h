// The reader of /etc/inittab, whose lines have the form id:levels:action:process.
#pragma once

#include "init/entry_table.h"

// A new list, which the caller owns: the entries for power events, then the others, each in the
// order of the file. Bad lines are logged and left out. Where nothing is listed for level S, even
// for want of a file, the list ends with an entry for the single-user login. Anything but a regular
// file counts as none.
[[nodiscard]] inittab_entry* read_inittab();
