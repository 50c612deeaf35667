// Which SELinux context the copy engine's options give a destination, and which failures to give it
// are reported or fatal.
#pragma once

#include <sys/types.h>

#include "src/copy.h"

// Sets the process's creation context for the destination that comes next. One for which no context
// is found gets that which the program itself had chosen, never that of the file before it. False
// only under keep_context_failure_fatal.
[[nodiscard]] bool setup_creation_context(const char* src_name, const char* dst_name, mode_t mode,
                                          bool new_dst, const copy_options& options);

void reset_creation_context_or_die();

// Gives an existing destination the creation context, or else the type that the policy has for its
// path. False after any failure, reported or not.
[[nodiscard]] bool relabel_destination(const char* dst_name, bool keep_source_context, bool recurse,
                                       const copy_options& options);

// The same for a destination that is reused, if the options care about its context. False only
// under keep_context_failure_fatal.
[[nodiscard]] bool relabel_existing(const char* dst_name, const copy_options& options);
