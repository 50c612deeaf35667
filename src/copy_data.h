// Copies the bytes of one open file into another, keeping or making holes as the options ask.
#pragma once

#include <cstddef>

#include <sys/stat.h>

#include "src/copy.h"

struct named_file {
    int fd;
    const char* name; // For messages.
};

// Both files are at offset 0, and a regular destination is empty. False after a failure, which has
// been reported and leaves the destination partly written.
[[nodiscard]] bool copy_regular_data(named_file source, named_file destination,
                                     const struct stat& src_status, const struct stat& dst_status,
                                     const copy_options& options);

// A size that suits two preferred sizes, either of which may be 0 for none: their least common
// multiple, or `a` where that is above `cap`. Never above `cap`.
[[nodiscard]] size_t buffer_size_lcm(size_t a, size_t b, size_t cap);
