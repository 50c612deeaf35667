#include "src/install_strip.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <error.h>
#include <libintl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/alloc.h"
#include "lib/file-name.h"
#include "lib/guards.h"
#include "src/install_options.h"

namespace {

// A leading "-" would be taken for an option, and "@" for the name of a file full of options.
unique_malloc<char> as_operand(const char* name) {
    const bool misleading = name[0] == '-' || name[0] == '@';
    return unique_malloc<char>{misleading ? path_join_or_die(".", name) : strdup_or_die(name)};
}

[[noreturn]] void become_strip_program(const char* operand) {
    execlp(strip_command, strip_command, operand, nullptr);
    error(0, errno, gettext("cannot run %s"), strip_command);
    _exit(EXIT_FAILURE);
}

bool run_strip_program(const char* dest) {
    const unique_malloc<char> operand = as_operand(dest);
    // Lines still in the buffer would be written again by a child that has something to report.
    fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        error(0, errno, gettext("fork system call failed"));
        return false;
    }
    if (child == 0) {
        become_strip_program(operand.get());
    }
    int status = 0;
    if (waitpid(child, &status, 0) < 0) {
        error(0, errno, gettext("waiting for strip"));
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != EXIT_SUCCESS) {
        error(0, 0, gettext("strip process terminated abnormally"));
        return false;
    }
    return true;
}

} // namespace

bool strip_or_remove(const char* dest) {
    if (run_strip_program(dest)) {
        return true;
    }
    if (unlink(dest) != 0) {
        error(EXIT_FAILURE, errno, gettext("cannot unlink %s"), dest);
    }
    return false;
}
