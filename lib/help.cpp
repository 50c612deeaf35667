/*
 * Prints the lines that help texts share, each passed through gettext first. The hint goes to
 * standard error because it follows a mistake in usage; the rest belongs to requested help and
 * goes to standard output.
 */
#include "lib/help.h"

#include <clocale>
#include <cstdio>
#include <string_view>

#include <libintl.h>

#include "lib/package.h"
#include "lib/program-name.h"

namespace {

// A null second argument only queries the locale. "en_US" counts as untranslated, while "de_DE"
// and also "C" do not.
bool messages_may_be_translated() {
    const char* const locale = setlocale(LC_MESSAGES, nullptr);
    return locale != nullptr && !std::string_view{locale}.starts_with("en_");
}

} // namespace

void help_print_hint() {
    fprintf(stderr, gettext("Try '%s --help' for more information.\n"), command_name);
}

void help_print_common_options() {
    fputs(gettext("      --help     display this help and exit\n"), stdout);
    fputs(gettext("      --version  output version information and exit\n"), stdout);
}

void help_print_closing(const char* program) {
    printf(gettext("\n%s online help: <%s>\n"), PACKAGE_NAME, PACKAGE_HOME_PAGE);
    if (messages_may_be_translated()) {
        printf(gettext("Please report faults in the translation of %s to <%s>\n"), program,
               PACKAGE_TRANSLATORS_ADDRESS);
    }
    printf(gettext("Full documentation at: <%s%s>\n"), PACKAGE_HOME_PAGE, program);
    printf(gettext("or available locally via: info '(plinthkit) %s%s'\n"), program, " invocation");
}
