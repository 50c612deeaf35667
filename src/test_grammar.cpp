/*
 * Evaluates a condition while parsing it, with no tree in between. eval_posix picks a rule by word
 * count for one to four words and otherwise uses the general grammar, in which eval_or calls
 * eval_and, then eval_term, then eval_primary. Groups lead back to eval_posix with a count of
 * their own. Each function takes its words from the shared cursor, so the order of calls is the
 * order of the words.
 */
#include "src/test_grammar.h"

#include <string_view>

#include <libintl.h>

#include "lib/alloc.h"
#include "src/test_binary.h"
#include "src/test_cursor.h"
#include "src/test_unary.h"

namespace {

constexpr int LONGEST_COUNTED_EXPRESSION = 4;

// Groups are evaluated by recursion. This is far beyond any script, and far short of the stack.
constexpr int DEEPEST_GROUP = 4096;

int group_depth = 0;

bool eval_or();

bool is_dash_word(std::string_view word) {
    return word.size() == 2 && word.front() == '-';
}

// An operator needs a word after it, so a final "=" is just a string.
bool binary_operator_at(int offset) {
    return offset + 1 < words_left() && is_binary_operator(word_at(offset));
}

bool eval_string() {
    return *take_word() != '\0';
}

bool eval_dash_word() {
    if (!is_unary_operator(word_at(0))) {
        syntax_error(gettext("%s: unary operator expected"), word_at(0));
    }
    return eval_unary();
}

// A ")" ends a group by its position alone only where a rule by word count can then apply.
int group_span() {
    // After "(" in "( a = b )" the ")" is at offset 3, so the span is 3. Offset 0 is skipped, so a
    // ")" right after "(" is content.
    for (int span = 1; span <= LONGEST_COUNTED_EXPRESSION; ++span) {
        if (word_is(span, ")")) {
            return span;
        }
    }
    return words_left();
}

bool eval_group() {
    // Requiring a word here keeps the span at 1 or more, as eval_posix needs.
    next_arg(true);
    if (++group_depth > DEEPEST_GROUP) {
        die_memory_exhausted();
    }
    const bool value = eval_posix(group_span());
    --group_depth;
    // This comes first because the next message reads word_at(0), which must exist.
    if (words_left() == 0) {
        syntax_error(gettext("')' expected"));
    }
    if (!take_word_if(")")) {
        syntax_error(gettext("')' expected, found %s"), word_at(0));
    }
    return value;
}

bool eval_primary() {
    if (word_is(0, "(")) {
        return eval_group();
    }
    if (word_is(0, "-l") && binary_operator_at(2)) {
        return eval_binary(true);
    }
    // Binary operators are tried before unary ones, so "-f = -f" compares two strings.
    if (binary_operator_at(1)) {
        return eval_binary(false);
    }
    return is_dash_word(word_at(0)) ? eval_dash_word() : eval_string();
}

bool eval_term() {
    bool negated = false;
    while (take_word_if("!")) {
        negated = !negated;
    }
    if (words_left() == 0) {
        missing_argument();
    }
    return eval_primary() != negated;
}

// Neither list stops when its value is settled: a fault further on must still be reported.

bool eval_and() {
    bool value = eval_term();
    while (take_word_if("-a")) {
        // The call stands on the left of && so that it always runs and moves the cursor past its
        // words.
        value = eval_term() && value;
    }
    return value;
}

// "-a" binds tighter: "x -o y -a z" means x, or both y and z.
bool eval_or() {
    bool value = eval_and();
    while (take_word_if("-o")) {
        value = eval_and() || value;
    }
    return value;
}

bool eval_two() {
    if (take_word_if("!")) {
        return !eval_string();
    }
    if (!is_dash_word(word_at(0))) {
        missing_argument();
    }
    return eval_dash_word();
}

// For an expression whose first and last words are known to be parentheses.
bool eval_enclosed(bool (*eval_inside)()) {
    next_arg(false);
    const bool value = eval_inside();
    next_arg(false);
    return value;
}

bool eval_three() {
    // This precedes the tests for "!" and "(", so "! = x" compares the string "!" with "x".
    if (binary_operator_at(1)) {
        return eval_binary(false);
    }
    if (take_word_if("!")) {
        return !eval_two();
    }
    if (word_is(0, "(") && word_is(2, ")")) {
        return eval_enclosed(eval_string);
    }
    if (!word_is(1, "-a") && !word_is(1, "-o")) {
        syntax_error(gettext("%s: binary operator expected"), word_at(1));
    }
    return eval_or();
}

bool eval_four() {
    if (take_word_if("!")) {
        return !eval_three();
    }
    // The general grammar handles the rest, such as "-l ab -eq 2".
    return word_is(0, "(") && word_is(3, ")") ? eval_enclosed(eval_two) : eval_or();
}

} // namespace

bool eval_posix(int count) {
    switch (count) {
    case 1:
        return eval_string();
    case 2:
        return eval_two();
    case 3:
        return eval_three();
    case LONGEST_COUNTED_EXPRESSION:
        return eval_four();
    default:
        return eval_or();
    }
}
