// Matches an option's argument against keywords, which the user may abbreviate.
//
// `keywords` is ended by a null pointer. `values` holds, for each keyword, `value_size` bytes that
// are compared as bytes. Keywords with equal values are synonyms and must stand side by side.
#pragma once

#include <cstddef>

constexpr ptrdiff_t KEYWORD_INVALID = -1;
constexpr ptrdiff_t KEYWORD_AMBIGUOUS = -2;

// What a program does once a bad keyword has been reported. It must not return.
using keyword_die_function = void (*)();

// The index of the keyword that `argument` equals or else abbreviates, or one of the two problems
// above. Among abbreviated synonyms the first counts. Null `values` means no synonyms.
[[nodiscard]] ptrdiff_t keyword_match(const char* argument, const char* const* keywords,
                                      const void* values, size_t value_size);

// The same, but a problem is reported, the valid keywords are listed and `die` is called.
// `context` tells the user what the argument was given for.
[[nodiscard]] ptrdiff_t keyword_match_or_die(const char* context, const char* argument,
                                             const char* const* keywords, const void* values,
                                             size_t value_size, keyword_die_function die);

// Both write to standard error.
void keyword_report_bad(const char* context, const char* argument, ptrdiff_t problem);
void keyword_list_valid(const char* const* keywords, const void* values, size_t value_size);

// The first keyword that has this value, or null.
[[nodiscard]] const char* keyword_for_value(const void* value, const char* const* keywords,
                                            const void* values, size_t value_size);
