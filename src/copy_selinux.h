// Labelling files with the SELinux type that the policy has for their path. The other parts of a
// context are never changed. Failures leave errno, which is ENODATA when the policy has no rule; a
// relative name that cannot be made absolute ends the program.
#pragma once

#include <sys/types.h>

// Sets the process's creation context for a file of this mode at `dst_name`. Returns 0 or -1.
[[nodiscard]] int set_default_creation_context(const char* dst_name, mode_t mode);

// Relabels the file with this absolute name, or the symbolic link itself. The `local` form takes
// any name, and gives the file the process's creation context instead. Returns 0 or -1.
[[nodiscard]] int relabel_file(const char* name, bool local);

// The same for any name, and with `recurse` for all below it. True when every file was relabelled.
// Reports only the failures of the walk itself.
[[nodiscard]] bool relabel_path(const char* name, bool recurse, bool local);
