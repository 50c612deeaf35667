// How the words of a condition combine: "!", "-a", "-o" and parentheses.
#pragma once

// Evaluates the expression of `count` words at the cursor, and leaves the cursor after the words
// that it used, which may be more or fewer. Up to four words take their meaning from their number,
// so that an operand may look like an operator. `count` is from 1 to the number of words left.
[[nodiscard]] bool eval_posix(int count);
