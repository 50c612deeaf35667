// Copies one entry: a file, or a directory with all that it holds.
#pragma once

#include "src/copy_job.h"

// Takes a job of which only the caller's part is filled in. False after a failure, which has been
// reported and has put a backup back.
[[nodiscard]] bool copy_entry(copy_job& job);
