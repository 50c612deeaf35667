// test: evaluates the condition that its words spell, and answers with its exit status.

#include <clocale>
#include <cstdlib>

#include <libintl.h>

#include "lib/close-streams.h"
#include "lib/package.h"
#include "lib/program-name.h"
#include "lib/quote.h"
#include "src/test_cursor.h"
#include "src/test_grammar.h"

int main(int argc, char** argv) {
    program_name_set(argv[0]);
    setlocale(LC_ALL, "");
    bindtextdomain(PACKAGE_TEXT_DOMAIN, PACKAGE_LOCALE_DIR);
    textdomain(PACKAGE_TEXT_DOMAIN);
    failure_status = TEST_ERROR;
    atexit(close_stdout_at_exit);

    cursor_start(argc, argv);
    const bool value = words_left() > 0 && eval_posix(words_left());
    if (words_left() > 0) {
        syntax_error(gettext("extra argument %s"), quote_msg(word_at(0)));
    }
    return value ? TEST_TRUE : TEST_FALSE;
}
