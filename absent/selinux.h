// Stands in for libselinux in a build without it: SELinux is disabled, and no file has a context.
#pragma once

#include <cerrno>

#include <sys/types.h>

using security_class_t = unsigned short;
using context_t = struct absent_context*;

template <typename Result = int>
Result without_selinux(Result failure = -1) {
    errno = ENOTSUP;
    return failure;
}

// clang-format off
inline int is_selinux_enabled() { return 0; }
inline int selinux_init_load_policy(int*) { return without_selinux(); }

inline void freecon(char*) {}
inline int getcon(char**) { return without_selinux(); }
inline int getfilecon(const char*, char**) { return without_selinux(); }
inline int lgetfilecon(const char*, char**) { return without_selinux(); }
inline int fgetfilecon(int, char**) { return without_selinux(); }
inline int lsetfilecon(const char*, const char*) { return without_selinux(); }
inline int fsetfilecon(int, const char*) { return without_selinux(); }

// Going back to the default creation context asks for what is so already.
inline int setfscreatecon(const char* context) { return context ? without_selinux() : 0; }
inline int getfscreatecon(char**) { return without_selinux(); }

inline int matchpathcon_init_prefix(const char*, const char*) { return without_selinux(); }
inline int matchpathcon(const char*, mode_t, char**) { return without_selinux(); }
inline security_class_t mode_to_security_class(mode_t) { return 0; }
inline int security_compute_create(const char*, const char*, security_class_t, char**) {
    return without_selinux();
}

inline context_t context_new(const char*) { return without_selinux<context_t>(nullptr); }
inline char* context_str(context_t) { return without_selinux<char*>(nullptr); }
inline const char* context_type_get(context_t) { return without_selinux<const char*>(nullptr); }
inline int context_type_set(context_t, const char*) { return without_selinux(); }
inline void context_free(context_t) {}
// clang-format on
