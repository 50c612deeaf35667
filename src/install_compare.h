// The comparison by which -C leaves a destination alone.
#pragma once

#include <sys/types.h>

#include "src/copy.h"

// Set-user-id, set-group-id or sticky. A file that has or is to get one of them is always copied.
[[nodiscard]] bool has_special_bits(mode_t mode);

// False only when the destination is known to be just what installing the source would make it.
// Prints nothing: whatever goes wrong here, the copy will meet it too.
[[nodiscard]] bool needs_copy(const char* source, const char* dest, const copy_options& options);
