// The tests of one file, descriptor or string. A file that cannot be examined fails every test.
#pragma once

// `word` must be a dash and one more character.
[[nodiscard]] bool is_unary_operator(const char* word);

// Evaluates the unary operator at the cursor, and leaves the cursor after its operand.
[[nodiscard]] bool eval_unary();
