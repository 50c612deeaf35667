// The text that a program prints for its version option.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

// Prints the version, the owner, the licence and the authors, and returns the result of the last
// print. `command` may be null. There must be an author; beyond nine, the rest are "others".
int version_print_authors_n(FILE* stream, const char* command, const char* package,
                            const char* version, const char* const* authors, size_t count);

// The same for authors that are ended by a null pointer.
int version_print_authors_list(FILE* stream, const char* command, const char* package,
                               const char* version, const char* const* authors);
int version_print_authors_va(FILE* stream, const char* command, const char* package,
                             const char* version, va_list authors);
[[gnu::sentinel]] int version_print(FILE* stream, const char* command, const char* package,
                                    const char* version, ...);

// Prints on standard output where to report bugs and where to find help.
void bug_report_info_print();
