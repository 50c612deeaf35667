#include "src/install_context.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include <error.h>
#include <libintl.h>
#include <selinux/selinux.h>
#include <sys/stat.h>

#include "lib/file-context.h"
#include "lib/guards.h"
#include "lib/quote.h"

// The replacement for matchpathcon leaves it to its caller to resolve the name first.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

constexpr std::string_view NO_CONTEXT = "<<none>>";

bool matchpath_prefix_pending = true;

// Loading every rule takes long, and all destinations of a run lie under one top-level directory.
// The rules are matched against the resolved name: /bin/x needs those of /usr if /bin leads there.
void load_only_rules_for(const char* dest) {
    const unique_malloc<char> resolved{realpath(dest, nullptr)};
    const char* const top = resolved ? resolved.get() + 1 : "";
    const auto length = static_cast<int>(strcspn(top, "/"));
    char* prefix = nullptr;
    if (length > 0 && asprintf(&prefix, "/%.*s/", length, top) >= 0) {
        const unique_malloc<char> owner{prefix};
        matchpathcon_init_prefix(nullptr, prefix);
    }
}

} // namespace

void label_as_configured(const char* dest) {
    struct stat status {};
    if (lstat(dest, &status) != 0) {
        return;
    }
    if (std::exchange(matchpath_prefix_pending, false) && dest[0] == '/') {
        load_only_rules_for(dest);
    }
    char* found = nullptr;
    const int result = matchpathcon(dest, status.st_mode, &found);
    const unique_context context{found};
    if (result != 0 || context.get() == NO_CONTEXT) {
        return;
    }
    if (lsetfilecon(dest, context.get()) < 0 && errno != EOPNOTSUPP) {
        error(0, errno, gettext("warning: %s: failed to change context to %s"),
              quote_for_colon_message(dest), context.get());
    }
}
