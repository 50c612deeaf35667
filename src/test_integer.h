// Integers as decimal text, so that no number is too long to compare.
#pragma once

#include <array>
#include <cstdint>

// The place in `word` where its digits, or their minus sign, begin. The word may have a plus sign
// instead, and blanks at either end; anything else is a syntax error.
[[nodiscard]] const char* integer_text(const char* word);

// Negative, zero or positive as `left` is less than, equal to or greater than `right`. Each is an
// optional minus sign and digits, ended by anything else.
[[nodiscard]] int decimal_compare(const char* left, const char* right);

using decimal_buffer = std::array<char, sizeof "18446744073709551615">;

// The digits of `value`, as a string that lies at the end of `buffer`.
[[nodiscard]] const char* u64_to_decimal(uint64_t value, decimal_buffer& buffer);
