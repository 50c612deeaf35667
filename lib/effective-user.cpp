#include "lib/effective-user.h"

#include <optional>

#include <unistd.h>

namespace {

constinit std::optional<bool> is_root;

} // namespace

bool euid_is_root_cached() {
    if (!is_root.has_value()) {
        is_root = geteuid() == 0;
    }
    return *is_root;
}
