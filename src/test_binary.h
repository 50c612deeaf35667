// The comparisons of two strings, integers or files.
#pragma once

[[nodiscard]] bool is_binary_operator(const char* word);

// Evaluates the comparison at the cursor, and leaves the cursor after its right operand. With
// `left_is_length` it opens with "-l WORD". The right side is of that form whenever it can be.
[[nodiscard]] bool eval_binary(bool left_is_length);
