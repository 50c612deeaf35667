/*
 * Reads an answer of one line and has the locale's rpmatch judge it; no input counts as no.
 */
#include "lib/yes-no.h"

#include <cstdio>
#include <cstdlib>

#include "lib/guards.h"

bool read_yes_no() {
    char* line = nullptr;
    size_t capacity = 0;
    const ssize_t length = getdelim(&line, &capacity, '\n', stdin);
    // getdelim may allocate even when it fails, so the buffer gets its owner before the test.
    const unique_malloc<char> owner{line};
    if (length <= 0) {
        return false;
    }
    if (line[length - 1] == '\n') {
        line[length - 1] = '\0';
    }
    return rpmatch(line) > 0;
}
