#include "idmap-static/static.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include "idmap-static/host.h"
#include "lib/guards.h"

namespace {

constexpr int VERBOSITY_FOR_FAILURES = 0;
constexpr int VERBOSITY_FOR_MAPPINGS = 4;
constexpr size_t FALLBACK_BUFFER_SIZE = 1024;

// A user's record and, behind it in the same allocation, the buffer that holds its texts.
using passwd_block = unique_malloc<passwd>;

size_t suggested_buffer_size() {
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    return size > 0 ? static_cast<size_t>(size) : FALLBACK_BUFFER_SIZE;
}

// Null when memory is exhausted. The limit leaves room to double any size that was granted.
passwd_block new_passwd_block(size_t buffer_size) {
    if (buffer_size > SIZE_MAX / 2) {
        return nullptr;
    }
    return passwd_block{static_cast<passwd*>(malloc(sizeof(passwd) + buffer_size))};
}

// 0, ENOENT for no such user, ERANGE for a buffer that is too small, or the database's error.
int read_user(const char* name, const passwd_block& block, size_t buffer_size) {
    char* const buffer = reinterpret_cast<char*>(block.get() + 1);
    passwd* found = nullptr;
    int error = 0;
    do {
        error = getpwnam_r(name, block.get(), buffer, buffer_size, &found);
    } while (error == EINTR);
    return found == nullptr && error == 0 ? ENOENT : error;
}

// The local user that `principal` is mapped to and 0 in `err_out`, or null and an error number.
passwd_block static_getpwnam(const char* principal, int& err_out) {
    size_t buffer_size = suggested_buffer_size();
    passwd_block block = new_passwd_block(buffer_size);
    if (!block) {
        err_out = ENOMEM;
        return nullptr;
    }
    const char* const name = conf_get_str("Static", principal);
    if (name == nullptr) {
        err_out = ENOENT;
        return nullptr;
    }
    if (idmap_verbosity >= VERBOSITY_FOR_MAPPINGS) {
        idmap_log_func("static_getpwnam: name '%s' mapped to '%s'\n", principal, name);
    }

    // The suggested size is no limit, and to the host ERANGE means that its group array is short.
    while ((err_out = read_user(name, block, buffer_size)) == ERANGE) {
        buffer_size *= 2;
        block = new_passwd_block(buffer_size);
        if (!block) {
            err_out = ENOMEM;
            return nullptr;
        }
    }
    if (err_out == 0) {
        return block;
    }
    if (idmap_verbosity >= VERBOSITY_FOR_FAILURES) {
        idmap_log_func("static_getpwnam: name '%s' not found\n", name);
    }
    return nullptr;
}

// The same, provided that the principal was authenticated by a mechanism that we accept.
passwd_block authenticated_user(std::string_view mechanism, const char* principal, int& err_out) {
    if (mechanism != "krb5" && mechanism != "spkm3") {
        err_out = EINVAL;
        return nullptr;
    }
    return static_getpwnam(principal, err_out);
}

int static_principal_to_ids(const char* mechanism, const char* principal, uid_t* uid_out,
                            gid_t* gid_out) {
    int error = 0;
    const passwd_block user = authenticated_user(mechanism, principal, error);
    if (!user) {
        return -error;
    }
    *uid_out = user->pw_uid;
    *gid_out = user->pw_gid;
    return 0;
}

int static_principal_to_groups(const char* mechanism, const char* principal, gid_t* groups,
                               int* count) {
    int error = 0;
    const passwd_block user = authenticated_user(mechanism, principal, error);
    if (!user) {
        return -error;
    }
    return getgrouplist(user->pw_name, user->pw_gid, groups, count) < 0 ? -ERANGE : 0;
}

} // namespace

constinit const plugin_ops_table static_trans{
    .plugin_name = "static",
    .principal_to_ids = static_principal_to_ids,
    .principal_to_groups = static_principal_to_groups,
};

const plugin_ops_table* libquorvel_plugin_init() {
    return &static_trans;
}
