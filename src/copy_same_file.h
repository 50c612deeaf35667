// Keeps a copy from destroying its own source.
#pragma once

#include <sys/stat.h>

#include "src/copy_job.h"

enum same_file_verdict {
    COPY_ALLOWED,
    COPY_REFUSED,
    COPY_NEEDLESS,      // The destination is already what was asked for.
    COPY_NEEDLESS_LINK, // The same, but a move must still remove the source: a second hard link.
};

// For a destination that exists.
[[nodiscard]] same_file_verdict judge_same_file(const copy_job& job);

// Whether the directory entry `name`, whose own status is `entry`, is the source's or lies on the
// way to it. True also when a failure leaves that in doubt.
[[nodiscard]] bool source_depends_on(const copy_job& job, const char* name,
                                     const struct stat& entry);
