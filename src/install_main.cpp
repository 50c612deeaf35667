// install: copies files into place, or makes directories, with the mode and owner asked for.

#include <clocale>
#include <cstdlib>

#include <libintl.h>
#include <selinux/selinux.h>
#include <sys/stat.h>

#include "lib/backup-name.h"
#include "lib/close-streams.h"
#include "lib/package.h"
#include "lib/program-name.h"
#include "src/install_checks.h"
#include "src/install_help.h"
#include "src/install_operands.h"
#include "src/install_options.h"

namespace {

[[noreturn]] void keyword_die() {
    print_help_and_exit(EXIT_FAILURE);
}

void start_up(char* argv0) {
    selinux_on = is_selinux_enabled() > 0;
    program_name_set(argv0);
    setlocale(LC_ALL, "");
    bindtextdomain(PACKAGE_TEXT_DOMAIN, PACKAGE_LOCALE_DIR);
    textdomain(PACKAGE_TEXT_DOMAIN);
    atexit(close_std_streams);
    keyword_die_hook = keyword_die;
    // Every mode is meant exactly as it is given.
    umask(0);
}

} // namespace

int main(int argc, char** argv) {
    start_up(argv[0]);
    command_line command = read_command_line(argc, argv);
    check_command_line(command);
    // Not `return`: the sets that the copy options own are meant to last until the very end.
    exit(install_operands(command));
}
