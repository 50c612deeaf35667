// Reading symbolic links of any length, and making hard links through them. Failure is null or -1
// with errno.
#pragma once

#include <cstddef>

// The link's value in new memory that the caller frees. `expected_length`, as a rule the link's
// st_size, is only a hint.
[[nodiscard]] char* read_link_alloc(const char* name, size_t expected_length);
[[nodiscard]] char* readlink_at_alloc(int directory, const char* name);

// `linkat`, with an AT_SYMLINK_FOLLOW that works even where the kernel refuses it. No other flag is
// valid.
[[nodiscard]] int link_at_follow(int source_directory, const char* source, int target_directory,
                                 const char* target, int flags);
