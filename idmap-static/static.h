// The plug-in "static", as its host sees it. It maps a principal to the local user that the host's
// configuration names for it in the section "Static", and keeps no state between calls.
#pragma once

#include <sys/types.h>

// The host's table of operations; those that a plug-in does not offer are null. Ours return 0 or a
// negated error number: EINVAL for a mechanism other than "krb5" and "spkm3", ENOENT for an unknown
// principal or user, ENOMEM, or the error of the user database.
struct plugin_ops_table {
    const char* plugin_name;
    void (*host_op_1)();

    // Stores nothing when it fails.
    int (*principal_to_ids)(const char* mechanism, const char* principal, uid_t* uid_out,
                            gid_t* gid_out);

    void (*host_op_3)();
    void (*host_op_4)();
    void (*host_op_5)();
    void (*host_op_6)();

    // `*count` is the capacity of `groups`, and becomes the number of the user's groups. Fails with
    // ERANGE when they do not all fit.
    int (*principal_to_groups)(const char* mechanism, const char* principal, gid_t* groups,
                               int* count);
};
static_assert(sizeof(plugin_ops_table) == 8 * sizeof(void*));

extern "C" {

[[gnu::visibility("default")]] extern const plugin_ops_table static_trans;

// The address of static_trans.
[[gnu::visibility("default")]] const plugin_ops_table* libquorvel_plugin_init();
}
