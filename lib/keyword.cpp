/*
 * Finds the keyword that an argument spells out or abbreviates, and reports arguments that fit
 * none or several. Keywords and values are parallel arrays, and comparing value bytes decides
 * whether two keywords mean the same. The variant that dies builds on the plain match and uses its
 * negative result to choose the message.
 */
#include "lib/keyword.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include <error.h>
#include <libintl.h>

#include "lib/quote.h"

namespace {

struct value_table {
    const void* values;
    size_t value_size;
};

const void* value_at(value_table table, ptrdiff_t index) {
    return static_cast<const char*>(table.values) + static_cast<size_t>(index) * table.value_size;
}

// Without values no two keywords are synonyms, so an abbreviation shared by two is ambiguous.
bool are_synonyms(value_table table, ptrdiff_t first, ptrdiff_t second) {
    return table.values != nullptr &&
           memcmp(value_at(table, first), value_at(table, second), table.value_size) == 0;
}

} // namespace

ptrdiff_t keyword_match(const char* argument, const char* const* keywords, const void* values,
                        size_t value_size) {
    ptrdiff_t match = KEYWORD_INVALID;
    for (ptrdiff_t index = 0; keywords[index] != nullptr; ++index) {
        const std::string_view keyword = keywords[index];
        // An exact match wins even after an ambiguity, so the search has to go on to the end. With
        // "no-one", "none" and "no", the argument "no" yields index 2.
        if (keyword == argument) {
            return index;
        }
        if (!keyword.starts_with(argument) || match == KEYWORD_AMBIGUOUS) {
            continue;
        }
        if (match == KEYWORD_INVALID) {
            match = index;
        } else if (!are_synonyms({values, value_size}, match, index)) {
            match = KEYWORD_AMBIGUOUS;
        }
    }
    return match;
}

ptrdiff_t keyword_match_or_die(const char* context, const char* argument,
                               const char* const* keywords, const void* values, size_t value_size,
                               keyword_die_function die) {
    const ptrdiff_t match = keyword_match(argument, keywords, values, value_size);
    if (match >= 0) {
        return match;
    }
    keyword_report_bad(context, argument, match);
    keyword_list_valid(keywords, values, value_size);
    die();
    return KEYWORD_INVALID;
}

void keyword_report_bad(const char* context, const char* argument, ptrdiff_t problem) {
    error(0, 0,
          problem == KEYWORD_INVALID ? gettext("invalid argument %s for %s")
                                     : gettext("ambiguous argument %s for %s"),
          quote_style_n(0, QUOTE_LOCALE, argument), quote_msg_n(1, context));
}

void keyword_list_valid(const char* const* keywords, const void* values, size_t value_size) {
    fputs(gettext("Valid arguments are:"), stderr);
    for (ptrdiff_t index = 0; keywords[index] != nullptr; ++index) {
        // Only the neighbour before is compared, which is why synonyms must be adjacent to share a
        // line.
        const bool same_line = index > 0 && are_synonyms({values, value_size}, index - 1, index);
        fprintf(stderr, same_line ? ", %s" : "\n  - %s", quote_msg(keywords[index]));
    }
    putc('\n', stderr);
}

// Here `values` must not be null, since each element is read.
const char* keyword_for_value(const void* value, const char* const* keywords, const void* values,
                              size_t value_size) {
    for (ptrdiff_t index = 0; keywords[index] != nullptr; ++index) {
        if (memcmp(value, value_at({values, value_size}, index), value_size) == 0) {
            return keywords[index];
        }
    }
    return nullptr;
}
