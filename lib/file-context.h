// Reading the SELinux context of a file, so that only a real context counts as success.
#pragma once

#include <selinux/selinux.h>

#include "lib/guards.h"

using unique_context = owned<char, freecon>;

// Each stores the context and returns its size, terminator included; or leaves `context` empty and
// returns -1 with errno. That is ENOTSUP when the file system stores no context, and ENODATA when
// the file has only the placeholder "unlabeled". get_link_context does not follow a final link.
[[nodiscard]] int get_file_context(const char* name, unique_context& context);
[[nodiscard]] int get_link_context(const char* name, unique_context& context);
[[nodiscard]] int get_fd_context(int fd, unique_context& context);
