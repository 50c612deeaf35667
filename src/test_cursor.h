// The words of the condition, the one cursor that moves through them, and syntax errors.
#pragma once

#include <string_view>

constexpr int TEST_TRUE = 0;
constexpr int TEST_FALSE = 1;
constexpr int TEST_ERROR = 2;

// Takes the program's argument vector and puts the cursor on its first word.
void cursor_start(int count, const char* const* vector);

// Up to the end of the whole command line, the word at the cursor included.
[[nodiscard]] int words_left();

// The word this many places after the cursor, which must exist.
[[nodiscard]] const char* word_at(int offset);

// Whether the word this many places after the cursor exists and is `text`.
[[nodiscard]] bool word_is(int offset, std::string_view text);

// Moves on by one word. With `require`, there being no further word is a syntax error.
void next_arg(bool require);

// The word at the cursor, which must exist, and which the cursor leaves behind.
const char* take_word();

// Moves past the word at the cursor if there is one and it is `text`.
[[nodiscard]] bool take_word_if(std::string_view text);

// Both write one line to standard error and exit with TEST_ERROR. The format comes translated.
[[noreturn]] void missing_argument();
[[noreturn, gnu::format(printf, 1, 2)]] void syntax_error(const char* format, ...);
