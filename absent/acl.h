// Stands in for libacl in a build without it: no file system supports access control lists, so
// permissions are set through chmod.
#pragma once

#include <cerrno>

#include <sys/types.h>

struct absent_acl {};

using acl_t = absent_acl*;
using acl_entry_t = struct absent_acl_entry*;
using acl_tag_t = int;
using acl_type_t = unsigned;

enum : acl_type_t { ACL_TYPE_ACCESS, ACL_TYPE_DEFAULT };
enum : acl_tag_t { ACL_USER_OBJ, ACL_GROUP_OBJ, ACL_OTHER };
enum : int { ACL_FIRST_ENTRY, ACL_NEXT_ENTRY };

template <typename Result = int>
Result without_acls(Result failure = -1) {
    errno = ENOTSUP;
    return failure;
}

// Making a list must succeed: callers fall back to chmod only when a file refuses it.
inline acl_t acl_from_mode(mode_t) {
    static absent_acl only_one;
    return &only_one;
}

// clang-format off
inline int acl_free(void*) { return 0; }
inline int acl_get_entry(acl_t, int, acl_entry_t*) { return 0; }
inline int acl_get_tag_type(acl_entry_t, acl_tag_t*) { return without_acls(); }

inline acl_t acl_get_fd(int) { return without_acls<acl_t>(nullptr); }
inline acl_t acl_get_file(const char*, acl_type_t) { return without_acls<acl_t>(nullptr); }
inline int acl_set_fd(int, acl_t) { return without_acls(); }
inline int acl_set_file(const char*, acl_type_t, acl_t) { return without_acls(); }
inline int acl_delete_def_file(const char*) { return without_acls(); }
inline int acl_extended_file(const char*) { return without_acls(); }
// clang-format on
