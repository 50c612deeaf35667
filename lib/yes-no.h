// The user's answer to a question.
#pragma once

// Reads one line from standard input. True only for what the locale takes as a yes.
[[nodiscard]] bool read_yes_no();
