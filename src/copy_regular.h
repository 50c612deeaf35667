// Copies a source's contents into a regular file. Whatever fails here has been reported.
#pragma once

#include "src/copy_job.h"

// Opens the source ahead of time, if the copy is going to read it. Must come before any removal of
// a destination without a backup, so that a source that cannot be read costs nothing.
[[nodiscard]] bool secure_source(copy_job& job);

// Creates or opens the destination, gives it its data and attributes, and closes both files.
[[nodiscard]] bool copy_regular_file(copy_job& job);
