#include "lib/format-parse.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <optional>
#include <utility>

namespace {

enum operand_size { SIZE_CHAR, SIZE_SHORT, SIZE_PLAIN, SIZE_LONG, SIZE_LONG_LONG, SIZE_COUNT };

static_assert(sizeof(intmax_t) == sizeof(long long) && sizeof(ptrdiff_t) == sizeof(size_t));
constexpr operand_size SIZE_WORD = sizeof(size_t) > sizeof(int) ? SIZE_LONG : SIZE_PLAIN;

// The first that fits is taken.
constexpr struct {
    std::string_view text;
    operand_size size;
} LENGTH_MODIFIERS[] = {
    {"hh", SIZE_CHAR}, {"h", SIZE_SHORT},     {"ll", SIZE_LONG_LONG},
    {"l", SIZE_LONG},  {"L", SIZE_LONG_LONG}, {"j", SIZE_LONG_LONG},
    {"z", SIZE_WORD},  {"Z", SIZE_WORD},      {"t", SIZE_WORD},
};

constexpr struct {
    std::string_view letters;
    format_type types[SIZE_COUNT];
} CONVERSIONS[] = {
    {"di", {FORMAT_SCHAR, FORMAT_SHORT, FORMAT_INT, FORMAT_LONG, FORMAT_LLONG}},
    {"ouxX", {FORMAT_UCHAR, FORMAT_USHORT, FORMAT_UINT, FORMAT_ULONG, FORMAT_ULLONG}},
    {"fFeEgGaA", {FORMAT_DOUBLE, FORMAT_DOUBLE, FORMAT_DOUBLE, FORMAT_DOUBLE, FORMAT_LONG_DOUBLE}},
    {"c", {FORMAT_CHAR, FORMAT_CHAR, FORMAT_CHAR, FORMAT_WIDE_CHAR, FORMAT_WIDE_CHAR}},
    {"s", {FORMAT_STRING, FORMAT_STRING, FORMAT_STRING, FORMAT_WIDE_STRING, FORMAT_WIDE_STRING}},
    {"p", {FORMAT_POINTER, FORMAT_POINTER, FORMAT_POINTER, FORMAT_POINTER, FORMAT_POINTER}},
    {"n",
     {FORMAT_COUNT_SCHAR, FORMAT_COUNT_SHORT, FORMAT_COUNT_INT, FORMAT_COUNT_LONG,
      FORMAT_COUNT_LLONG}},
};

constexpr long long BEYOND_INT = INT_MAX + 1LL;

struct format_parser {
    const char* next;
    format_arguments& table;
    // No format names more arguments than it has bytes, so a higher number must leave a gap.
    size_t highest_possible_argument;
    size_t unnumbered_arguments;
};

bool invalid() {
    errno = EINVAL;
    return false;
}

bool skip(format_parser& parser, std::string_view text) {
    const bool found = strncmp(parser.next, text.data(), text.size()) == 0;
    parser.next += found ? text.size() : 0;
    return found;
}

// No digits count as 0.
long long read_number(format_parser& parser) {
    long long number = 0;
    for (; *parser.next >= '0' && *parser.next <= '9'; ++parser.next) {
        number = std::min(number * 10 + (*parser.next - '0'), BEYOND_INT);
    }
    return number;
}

// Digits and a dollar sign, if that is what comes next.
std::optional<size_t> read_argument_number(format_parser& parser) {
    const char* const start = parser.next;
    const long long number = read_number(parser);
    if (parser.next != start && skip(parser, "$")) {
        return static_cast<size_t>(number);
    }
    parser.next = start;
    return std::nullopt;
}

// Records the type of the given argument, or else of the next in turn, and stores its number.
bool use_argument(format_parser& parser, std::optional<size_t> given, format_type type,
                  size_t& number) {
    number = given ? *given : ++parser.unnumbered_arguments;
    if (number == FORMAT_NO_ARGUMENT || number > parser.highest_possible_argument) {
        return invalid();
    }
    while (parser.table.items().size() < number) {
        if (!parser.table.append({})) {
            return false;
        }
    }
    const format_type earlier = std::exchange(parser.table.items()[number - 1].type, type);
    return earlier == FORMAT_NONE || earlier == type || invalid();
}

unsigned read_flags(format_parser& parser) {
    unsigned flags = 0;
    for (size_t bit = 0; (bit = FORMAT_FLAGS.find(*parser.next)) != std::string_view::npos;) {
        flags |= 1U << bit;
        ++parser.next;
    }
    return flags;
}

bool read_amount(format_parser& parser, format_amount& amount) {
    if (skip(parser, "*")) {
        return use_argument(parser, read_argument_number(parser), FORMAT_INT, amount.argument);
    }
    amount.literal = read_number(parser);
    return true;
}

operand_size read_length_modifier(format_parser& parser) {
    for (const auto& [text, size] : LENGTH_MODIFIERS) {
        if (skip(parser, text)) {
            return size;
        }
    }
    return SIZE_PLAIN;
}

bool read_conversion(format_parser& parser, std::optional<size_t> given,
                     format_directive& directive) {
    operand_size size = read_length_modifier(parser);
    char letter = *parser.next++;
    if (letter == 'C' || letter == 'S') {
        letter = letter == 'C' ? 'c' : 's';
        size = SIZE_LONG;
    }
    directive.conversion = letter;
    directive.end = parser.next;
    for (const auto& [letters, types] : CONVERSIONS) {
        if (letters.find(letter) != std::string_view::npos) {
            return use_argument(parser, given, types[size], directive.argument);
        }
    }
    return (letter == '%' && given != FORMAT_NO_ARGUMENT) || invalid();
}

bool read_directive(format_parser& parser, format_directive& directive) {
    directive = {.start = parser.next++, .precision = {.literal = -1}};
    const std::optional<size_t> given = read_argument_number(parser);
    directive.flags = read_flags(parser);
    return read_amount(parser, directive.width) &&
           (!skip(parser, ".") || read_amount(parser, directive.precision)) &&
           read_conversion(parser, given, directive);
}

// What is narrower than an int was passed as one.
template <typename Integer>
long long fetch_as(va_list& arguments) {
    using promoted = decltype(+Integer{});
    return static_cast<long long>(static_cast<Integer>(va_arg(arguments, promoted)));
}

long long fetch_integer(va_list& arguments, format_type type) {
    switch (type) {
    case FORMAT_SCHAR:
        return fetch_as<signed char>(arguments);
    case FORMAT_UCHAR:
        return fetch_as<unsigned char>(arguments);
    case FORMAT_SHORT:
        return fetch_as<short>(arguments);
    case FORMAT_USHORT:
        return fetch_as<unsigned short>(arguments);
    case FORMAT_UINT:
        return fetch_as<unsigned>(arguments);
    case FORMAT_LONG:
        return fetch_as<long>(arguments);
    case FORMAT_ULONG:
        return fetch_as<unsigned long>(arguments);
    case FORMAT_LLONG:
        return fetch_as<long long>(arguments);
    case FORMAT_ULLONG:
        return fetch_as<unsigned long long>(arguments);
    case FORMAT_WIDE_CHAR:
        return fetch_as<wint_t>(arguments);
    default:
        return fetch_as<int>(arguments);
    }
}

void fetch(va_list& arguments, format_argument& argument) {
    if (argument.type == FORMAT_DOUBLE) {
        argument.real = va_arg(arguments, double);
    } else if (argument.type == FORMAT_LONG_DOUBLE) {
        argument.long_real = va_arg(arguments, long double);
    } else if (argument.type >= FORMAT_STRING) {
        argument.pointer = va_arg(arguments, void*);
    } else {
        argument.integer = fetch_integer(arguments, argument.type);
    }
}

} // namespace

int format_parse(const char* format, format_directives& directives, format_arguments& table) {
    format_parser parser{format, table, strlen(format)};
    while ((parser.next = strchr(parser.next, '%')) != nullptr) {
        format_directive directive{};
        if (!read_directive(parser, directive) || !directives.append(directive)) {
            directives = {};
            table = {};
            return -1;
        }
    }
    return 0;
}

int format_fetch_args(va_list arguments, format_arguments& table) {
    const std::span<format_argument> items = table.items();
    if (std::ranges::find(items, FORMAT_NONE, &format_argument::type) != items.end()) {
        errno = EINVAL;
        return -1;
    }
    // A va_list parameter may have decayed to a pointer; only a local one binds to a reference.
    va_list rest;
    va_copy(rest, arguments);
    for (format_argument& argument : items) {
        fetch(rest, argument);
    }
    va_end(rest);
    return 0;
}
