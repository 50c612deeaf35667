// Copies extended attributes, through libattr.
#pragma once

#include "src/copy.h"

// Goes by the descriptors when there are two, else by the names. The options choose which failures
// are reported; the result is false after any.
[[nodiscard]] bool copy_xattrs(const char* src_name, int src_fd, const char* dst_name, int dst_fd,
                               const copy_options& options);
