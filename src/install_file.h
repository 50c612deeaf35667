// Installs one source under one name: the copy, then stripping, times, owner, mode and context.
#pragma once

#include "src/copy.h"

// False after a failure, which has been reported. Follows the settings of src/install_options.h.
[[nodiscard]] bool install_one_file(const char* source, const char* dest,
                                    const copy_options& options);
