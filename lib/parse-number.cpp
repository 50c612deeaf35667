/*
 * Reads a number and then an optional size suffix, and limits the result to 32 bits. A `reading`
 * goes through the steps and carries the position, the value and the problems met so far. Each
 * multiplication is done in 64 bits, where a product of two 32-bit numbers fits, and is clamped
 * before the next one.
 */
#include "lib/parse-number.h"

#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr uint32_t BINARY_BASE = 1024;
constexpr uint32_t DECIMAL_BASE = 1000;

// A unit is worth `factor` times the base to the `power`.
struct unit {
    std::string_view letters;
    uint32_t factor;
    int power;
};

constexpr unit UNITS[] = {
    {"c", 1, 0},  {"w", 2, 0},  {"b", 512, 0}, {"B", 1024, 0}, {"kK", 1, 1}, {"mM", 1, 2},
    {"gG", 1, 3}, {"tT", 1, 4}, {"P", 1, 5},   {"E", 1, 6},    {"Z", 1, 7},  {"Y", 1, 8},
};

// After a unit letter, "kB" and "kD" mean 1000 and "kiB" means 1024.
constexpr struct {
    std::string_view text;
    uint32_t base;
} BASE_SUFFIXES[] = {{"B", DECIMAL_BASE}, {"D", DECIMAL_BASE}, {"iB", BINARY_BASE}};

struct reading {
    const char* next;
    uint32_t value;
    int problems;
};

bool is_accepted(char letter, const char* suffixes) {
    // strchr also finds the NUL that ends `suffixes`, so the end of the text has to be ruled out
    // first.
    return suffixes != nullptr && letter != '\0' && strchr(suffixes, letter) != nullptr;
}

void set_clamped(reading& number, uint64_t value) {
    if (value > UINT32_MAX) {
        value = UINT32_MAX;
        // The bit stays set through later steps: "4194304k" comes to 2^32, one too many, and ends
        // as 4294967295 with PARSE_OVERFLOW.
        number.problems |= PARSE_OVERFLOW;
    }
    number.value = static_cast<uint32_t>(value);
}

// strtoull would accept the minus sign and return the number negated as unsigned, so the sign is
// looked for beforehand, past the same blanks.
bool is_negative(const char* text) {
    while (isspace(static_cast<unsigned char>(*text)) != 0) {
        ++text;
    }
    return *text == '-';
}

// False when there is no number. A unit without digits counts once.
bool read_digits(reading& number, int base, const char* suffixes) {
    char* end = nullptr;
    errno = 0;
    const uint64_t value = strtoull(number.next, &end, base);
    // ERANGE is let through: strtoull then returns its largest value, which set_clamped turns into
    // an overflow.
    if (errno != 0 && errno != ERANGE) {
        return false;
    }
    if (end == number.next) {
        // `next` stays at the letter, so that read_suffix finds it: a lone "k" becomes 1 * 1024.
        number.value = 1;
        return is_accepted(*end, suffixes);
    }
    number.next = end;
    set_clamped(number, value);
    return true;
}

const unit* find_unit(char letter) {
    for (const unit& candidate : UNITS) {
        if (candidate.letters.find(letter) != std::string_view::npos) {
            return &candidate;
        }
    }
    return nullptr;
}

uint32_t read_base_suffix(reading& number) {
    for (const auto& [text, base] : BASE_SUFFIXES) {
        if (std::string_view{number.next}.starts_with(text)) {
            number.next += text.size();
            return base;
        }
    }
    return BINARY_BASE;
}

void read_suffix(reading& number, const char* suffixes) {
    const unit* const found = find_unit(*number.next);
    if (found == nullptr || !is_accepted(*number.next, suffixes)) {
        return;
    }
    ++number.next;
    // The '0' in `suffixes` is a switch, not a unit. Without it the 'B' of "kB" is left over as a
    // bad suffix.
    const uint32_t base = is_accepted('0', suffixes) ? read_base_suffix(number) : BINARY_BASE;
    set_clamped(number, uint64_t{number.value} * found->factor);
    // "2M" has power 2: 2 * 1024 * 1024 = 2097152.
    for (int power = 0; power < found->power; ++power) {
        set_clamped(number, uint64_t{number.value} * base);
    }
}

} // namespace

parse_result xstrtoul(const char* text, const char** end, int strtol_base, uint32_t& value,
                      const char* suffixes) {
    assert(0 <= strtol_base && strtol_base <= 36);
    reading number{.next = text};
    if (is_negative(text) || !read_digits(number, strtol_base, suffixes)) {
        number.problems = PARSE_INVALID;
    } else {
        read_suffix(number, suffixes);
        if (suffixes != nullptr && *number.next != '\0') {
            number.problems |= PARSE_BAD_SUFFIX;
        }
        value = number.value;
    }
    if (end != nullptr) {
        *end = number.next;
    }
    return static_cast<parse_result>(number.problems);
}
