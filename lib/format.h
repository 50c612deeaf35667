// Formatted output of any length. Formats are those of printf, numbered arguments included; a null
// string prints as "(NULL)". Failures set errno: EINVAL for a bad format, ENOMEM, EOVERFLOW for a
// result whose length is no int, or whatever the system says of one conversion, such as EILSEQ.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

// Returns the result, or null. It is in `buffer`, which may be null, when it fits into `length`
// bytes with its NUL, else in new memory that the caller frees. `length` becomes its length.
[[nodiscard, gnu::format(printf, 3, 0)]] char* format_into(char* buffer, size_t& length,
                                                           const char* format, va_list arguments);

// Returns the length of `result`, new memory that the caller frees, or -1.
[[nodiscard, gnu::format(printf, 2, 0)]] int format_alloc(char*& result, const char* format,
                                                          va_list arguments);

// Both return new memory that the caller frees, or null. Exhausted memory ends the program.
[[nodiscard, gnu::format(printf, 1, 0)]] char* format_alloc_or_die(const char* format,
                                                                   va_list arguments);
[[nodiscard]] char* concat_string_args(size_t count, va_list arguments);

// Returns the number of bytes written, or -1. Every failure marks the stream as being in error, so
// a caller may leave the check to lib/close-streams.h.
[[gnu::format(printf, 2, 0)]] int stream_vprintf(FILE* stream, const char* format,
                                                 va_list arguments);

// `error` and, where `file` is not null, `error_at_line`. They abort when formatting fails.
[[gnu::format(printf, 3, 0)]] void report_formatted(int status, int error_number,
                                                    const char* format, va_list arguments);
[[gnu::format(printf, 5, 0)]] void report_formatted_at(int status, int error_number,
                                                       const char* file, unsigned line,
                                                       const char* format, va_list arguments);
