/*
 * Evaluates one comparison taken from the words at the cursor. eval_binary reads the left operand,
 * the operator and the right operand in that order, then calls the function that the operator
 * table pairs with the word. Integers are compared as decimal text, and files by what stat
 * reports. Callers must first have found with is_binary_operator that an operator stands in its
 * place.
 */
#include "src/test_binary.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include <libintl.h>
#include <sys/stat.h>

#include "lib/file-status.h"
#include "src/test_cursor.h"
#include "src/test_integer.h"

namespace {

struct operand {
    const char* word;
    bool is_length; // It was written as "-l WORD".
};

struct comparison {
    operand left;
    operand right;
};

// Seconds and nanoseconds. No time at all sorts before every time.
using file_time = std::optional<std::pair<time_t, long>>;

// A string has no use for "-l", and stands for itself after it.
bool same_string(const comparison& operands) {
    return strcmp(operands.left.word, operands.right.word) == 0;
}

bool other_string(const comparison& operands) {
    return !same_string(operands);
}

// For "-l abc" the result is the text "3", written with the help of `buffer`, which must therefore
// live as long as the result is used.
const char* integer_of(const operand& given, decimal_buffer& buffer) {
    return given.is_length ? u64_to_decimal(strlen(given.word), buffer) : integer_text(given.word);
}

// The sign of decimal_compare carries the order, and Relation tests it against 0. For "2 -lt 10"
// it is negative, so std::less holds.
template <typename Relation>
bool integers(const comparison& operands) {
    // Each side needs its own buffer, since both may be lengths, as in "-l ab -eq -l cd".
    decimal_buffer left_buffer;
    decimal_buffer right_buffer;
    // Of two bad integers, the left one is reported.
    const char* const left = integer_of(operands.left, left_buffer);
    const char* const right = integer_of(operands.right, right_buffer);
    return Relation{}(decimal_compare(left, right), 0);
}

bool has_length(const comparison& operands) {
    return operands.left.is_length || operands.right.is_length;
}

// Any failure of stat counts as no time, not just a missing file.
file_time file_mtime(const char* name) {
    struct stat status {};
    if (stat(name, &status) != 0) {
        return std::nullopt;
    }
    return std::pair{status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

bool newer_file(const comparison& operands) {
    if (has_length(operands)) {
        syntax_error(gettext("-nt does not accept -l"));
    }
    // Seconds are compared before nanoseconds. If only the left file has a time the result is
    // true, and if neither has one it is false.
    return file_mtime(operands.left.word) > file_mtime(operands.right.word);
}

bool older_file(const comparison& operands) {
    if (has_length(operands)) {
        syntax_error(gettext("-ot does not accept -l"));
    }
    return file_mtime(operands.left.word) < file_mtime(operands.right.word);
}

// A name that stat cannot resolve is not even the same file as itself. Two links to one file are
// the same.
bool same_file(const comparison& operands) {
    if (has_length(operands)) {
        syntax_error(gettext("-ef does not accept -l"));
    }
    struct stat left {};
    struct stat right {};
    return stat(operands.left.word, &left) == 0 && stat(operands.right.word, &right) == 0 &&
           same_inode(left, right);
}

struct binary_operator {
    std::string_view word;
    bool (*holds)(const comparison& operands);
};

constexpr binary_operator BINARY_OPERATORS[] = {
    {"=", same_string},
    {"==", same_string},
    {"!=", other_string},
    {"-eq", integers<std::equal_to<>>},
    {"-ne", integers<std::not_equal_to<>>},
    {"-lt", integers<std::less<>>},
    {"-le", integers<std::less_equal<>>},
    {"-gt", integers<std::greater<>>},
    {"-ge", integers<std::greater_equal<>>},
    {"-nt", newer_file},
    {"-ot", older_file},
    {"-ef", same_file},
};

// Returns null for a word that is not in the table, which is how is_binary_operator tells.
const binary_operator* find_operator(std::string_view word) {
    const auto* const found = std::ranges::find(BINARY_OPERATORS, word, &binary_operator::word);
    return found != std::end(BINARY_OPERATORS) ? found : nullptr;
}

operand take_operand(bool is_length) {
    // The cursor is still on "-l" here and has to pass it to reach the word.
    if (is_length) {
        next_arg(false);
    }
    return {take_word(), is_length};
}

} // namespace

bool is_binary_operator(const char* word) {
    return find_operator(word) != nullptr;
}

bool eval_binary(bool left_is_length) {
    const operand left = take_operand(left_is_length);
    const binary_operator* const test = find_operator(take_word());
    assert(test != nullptr);
    // This looks at the cursor, so the operator must have been taken already. In "3 -eq -l abc" a
    // word follows "-l", which makes it a length; in "x = -l" none does, so "-l" is itself the
    // operand.
    const operand right = take_operand(word_is(0, "-l") && words_left() > 1);
    return test->holds({left, right});
}
