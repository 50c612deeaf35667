// Copies a directory and, entry by entry, what it holds.
#pragma once

#include "src/copy_job.h"

// False when there is no directory to copy into. Entries that fail only set dir_incomplete, so that
// the directory still gets its attributes. Either has been reported.
[[nodiscard]] bool copy_directory(copy_job& job);
