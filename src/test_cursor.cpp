/*
 * Holds the single position in the argument vector that all the parsing code shares and moves.
 * cursor_start must run before anything else, and the vector is used in place, so it must outlive
 * the evaluation. Syntax errors exit at once, so callers need no error path.
 */
#include "src/test_cursor.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <libintl.h>

#include "lib/quote.h"

namespace {

const char* const* args = nullptr;
int arg_count = 0;
int arg_pos = 0;

} // namespace

void cursor_start(int count, const char* const* vector) {
    args = vector;
    arg_count = count;
    // Word 0 is the program's name, which syntax_error prints.
    arg_pos = 1;
}

int words_left() {
    return arg_count - arg_pos;
}

const char* word_at(int offset) {
    assert(offset < words_left());
    return args[arg_pos + offset];
}

bool word_is(int offset, std::string_view text) {
    // The bound is tested first because word_at asserts it.
    return offset < words_left() && word_at(offset) == text;
}

void next_arg(bool require) {
    ++arg_pos;
    if (require && words_left() <= 0) {
        missing_argument();
    }
}

const char* take_word() {
    const char* const word = word_at(0);
    next_arg(false);
    return word;
}

bool take_word_if(std::string_view text) {
    const bool found = word_is(0, text);
    if (found) {
        next_arg(false);
    }
    return found;
}

void missing_argument() {
    syntax_error(gettext("missing argument after %s"), quote_msg(args[arg_count - 1]));
}

void syntax_error(const char* format, ...) {
    fprintf(stderr, "%s: ", args[0]);
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
    putc('\n', stderr);
    fflush(stderr);
    exit(TEST_ERROR);
}
