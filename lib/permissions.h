// Setting and copying permissions: as ACLs where the file system has them, and as a plain mode
// where it has not. A file is reached by its descriptor, or by its name when that is -1; the
// default ACL of a directory always goes by name. A `mode` includes the file's type.
#pragma once

#include <sys/acl.h>
#include <sys/stat.h>

constexpr int ACL_TARGET_FAILED = -1;
constexpr int ACL_SOURCE_FAILED = -2;

// Gives the file the permissions of `mode`, and removes further ACL entries and a directory's
// default ACL. Where there are ACLs, a mode without set-id or sticky bits leaves the file's own.
// Returns 0, or -1 with errno.
[[nodiscard]] int acl_set_from_mode_quiet(const char* name, int fd, mode_t mode);

// Gives the target the source's ACL, its default ACL if it is a directory, and the set-id and
// sticky bits of `mode`. Returns 0, or ACL_TARGET_FAILED or ACL_SOURCE_FAILED with errno.
[[nodiscard]] int acl_copy_quiet(const char* source_name, int source_fd, const char* target_name,
                                 int target_fd, mode_t mode);

// The same two, with a message on failure.
[[nodiscard]] int set_mode_acl_reporting(const char* name, int fd, mode_t mode);
[[nodiscard]] int copy_acl_reporting(const char* source_name, int source_fd,
                                     const char* target_name, int target_fd, mode_t mode);

[[nodiscard]] int chmod_path_or_fd(const char* name, int fd, mode_t mode);

// False for the errors by which a file system says that it has no ACLs.
[[nodiscard]] bool acl_errno_means_supported(int error_number);

// Whether the ACL, or that of the file with this status, says more than a mode can: 1 or 0, or -1
// with errno.
[[nodiscard]] int acl_has_extra_entries(acl_t acl);
[[nodiscard]] int file_has_extended_acl(const char* name, const struct stat& status);
