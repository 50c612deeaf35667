/*
 * Finds the working directory's name, and saves a directory so that a program can change to others
 * and return. A save holds either a descriptor or a name, and restoring goes by whichever is
 * there.
 */
#include "lib/working-directory.h"

#include <cerrno>
#include <cstdlib>

#include <error.h>
#include <libintl.h>
#include <unistd.h>

#include "lib/alloc.h"
#include "lib/chdir-long.h"
#include "lib/descriptors.h"
#include "lib/program-name.h"

namespace {

[[noreturn]] void die(int error_number, const char* message) {
    error(failure_status, error_number, "%s", message);
    // error returns when its status is 0, and a noreturn function must not.
    abort();
}

} // namespace

char* getcwd_or_die() {
    char* const name = getcwd(nullptr, 0);
    if (name == nullptr && errno == ENOMEM) {
        die_memory_exhausted();
    }
    return name;
}

int cwd_save(saved_cwd& saved) {
    saved.desc.reset(open_above_stdio(".", O_RDONLY | O_CLOEXEC));
    // The name is looked up only when the open failed, so errno after a failed save comes from
    // getcwd.
    saved.name.reset(saved.desc ? nullptr : getcwd(nullptr, 0));
    return saved.desc || saved.name ? 0 : -1;
}

int cwd_restore(const saved_cwd& saved) {
    return saved.desc ? fchdir(saved.desc.get()) : chdir_long(saved.name.get());
}

void cwd_release(saved_cwd& saved) {
    saved.desc.reset();
    saved.name.reset();
}

void die_cannot_save_cwd(int error_number) {
    die(error_number, gettext("unable to record current working directory"));
}

void die_cannot_restore_cwd(int error_number) {
    die(error_number, gettext("failed to return to initial working directory"));
}
