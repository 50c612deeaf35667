// A routine's result and its errno as one value, so that a test can state both at once.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/scratch.h"

// The errno that goes with a result of -1, and 0 for any other result.
inline int error_of(int result) {
    return result == -1 ? errno : 0;
}

// The text of a routine's new memory, which this frees; for null, the name of errno: "ENOENT".
inline std::string text_or_error(char* text) {
    return text != nullptr ? take_string(text) : strerrorname_np(errno);
}
