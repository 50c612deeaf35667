#include "src/test_integer.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include <libintl.h>

#include "lib/quote.h"
#include "src/test_cursor.h"

namespace {

struct decimal {
    int sign;                // -1, 0 or 1.
    std::string_view digits; // Without leading zeros.
};

size_t digit_count(const char* text) {
    return strspn(text, "0123456789");
}

const char* skip_blanks(const char* text) {
    while (isblank(static_cast<unsigned char>(*text)) != 0) {
        ++text;
    }
    return text;
}

decimal split_decimal(const char* text) {
    const bool has_minus = *text == '-';
    text += has_minus ? 1 : 0;
    text += strspn(text, "0");
    const std::string_view digits{text, digit_count(text)};
    if (digits.empty()) {
        return {};
    }
    return {has_minus ? -1 : 1, digits};
}

int compare_magnitudes(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) {
        return left.size() < right.size() ? -1 : 1;
    }
    return left.compare(right);
}

} // namespace

const char* integer_text(const char* word) {
    const char* const start = skip_blanks(word);
    const char* const digits = *start == '+' || *start == '-' ? start + 1 : start;
    const size_t count = digit_count(digits);
    if (count == 0 || *skip_blanks(digits + count) != '\0') {
        syntax_error(gettext("invalid integer %s"), quote_msg(word));
    }
    return *start == '-' ? start : digits;
}

int decimal_compare(const char* left, const char* right) {
    const decimal first = split_decimal(left);
    const decimal second = split_decimal(right);
    if (first.sign != second.sign) {
        return first.sign - second.sign;
    }
    return first.sign < 0 ? compare_magnitudes(second.digits, first.digits)
                          : compare_magnitudes(first.digits, second.digits);
}

const char* u64_to_decimal(uint64_t value, decimal_buffer& buffer) {
    char* first = &buffer.back();
    *first = '\0';
    do {
        *--first = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return first;
}
