// Hard links between destinations, and the symbolic links that the copy engine makes. Whatever
// fails here has been reported.
#pragma once

#include "src/copy_job.h"

// Gives a source inode that this run has copied before a hard link to that copy, and refuses a
// directory that is met for the second time.
[[nodiscard]] stage_result link_to_earlier_copy(copy_job& job);

// Whether that spares the source, which is no directory, from being read.
[[nodiscard]] bool will_link_to_earlier_copy(const copy_job& job);

// Lets a destination that is up to date stand as the copy of its source inode, or replaces it by a
// hard link where another has that role.
[[nodiscard]] bool adopt_as_copy(copy_job& job);

// The three ways in which a destination is created as a link.
[[nodiscard]] bool hard_link_to_source(const copy_job& job);
[[nodiscard]] bool symbolic_link_to_source(const copy_job& job);
[[nodiscard]] bool copy_symbolic_link(const copy_job& job);
