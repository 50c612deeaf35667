#include "lib/format.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <span>
#include <string_view>
#include <utility>

#include <error.h>
#include <libintl.h>

#include "lib/alloc.h"
#include "lib/format-parse.h"
#include "lib/guards.h"
#include "lib/stream-utils.h"

namespace {

constexpr size_t STACK_RESULT_BYTES = 2000;
constexpr size_t LONGEST_RESULT = INT_MAX;

// A result in the making. It starts in the caller's buffer and moves to `heap` on outgrowing that.
struct format_output {
    char* text;
    size_t capacity;
    size_t length;
    unique_malloc<char> heap;
};

// One directive, in the form in which the system gets it.
struct system_directive {
    format_output& output;
    const format_directive& parsed;
    int width;
    int precision;
};

// Makes room for `count` more bytes and a NUL.
bool reserve(format_output& output, size_t count) {
    if (count < output.capacity - output.length) {
        return true;
    }
    if (count >= SIZE_MAX / 2 - output.length) {
        errno = ENOMEM;
        return false;
    }
    const size_t capacity = output.length + std::max(count, output.length) + 1;
    unique_malloc<char> larger{static_cast<char*>(malloc(capacity))};
    if (!larger) {
        return false;
    }
    std::copy_n(output.text, output.length, larger.get());
    output.heap = std::move(larger);
    output.text = output.heap.get();
    output.capacity = capacity;
    return true;
}

bool append_text(format_output& output, std::string_view text) {
    if (!reserve(output, text.size())) {
        return false;
    }
    *std::ranges::copy(text, output.text + output.length).out = '\0';
    output.length += text.size();
    return true;
}

// Prints after the result so far, as far as there is room, and returns what `snprintf` does.
int print_at_end(format_output& output, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int count =
        vsnprintf(output.text + output.length, output.capacity - output.length, format, arguments);
    va_end(arguments);
    return count;
}

// Width and precision always travel as arguments, which bounds the length of the rebuilt text.
auto rebuild(const format_directive& parsed, std::string_view modifier) {
    std::array<char, FORMAT_FLAGS.size() + sizeof "%*.*lld"> text{'%'};
    char* end = text.data() + 1;
    for (size_t bit = 0; bit < FORMAT_FLAGS.size(); ++bit) {
        if ((parsed.flags >> bit & 1U) != 0) {
            *end++ = FORMAT_FLAGS[bit];
        }
    }
    *std::ranges::copy(modifier, stpcpy(end, "*.*")).out = parsed.conversion;
    return text;
}

template <typename Value>
bool append_value(const system_directive& directive, std::string_view modifier, Value value) {
    const auto& [output, parsed, width, precision] = directive;
    const auto format = rebuild(parsed, modifier);
    const int errno_before = std::exchange(errno, 0);
    for (int count = 0;
         (count = print_at_end(output, format.data(), width, precision, value)) >= 0;) {
        const auto length = static_cast<size_t>(count);
        if (length < output.capacity - output.length) {
            output.length += length;
            errno = errno_before;
            return true;
        }
        if (!reserve(output, length)) {
            return false;
        }
    }
    if (errno == 0) {
        errno = parsed.conversion == 'c' || parsed.conversion == 's' ? EILSEQ : EINVAL;
    }
    return false;
}

template <typename Char>
const Char* string_or(const void* string, const Char* otherwise) {
    return string != nullptr ? static_cast<const Char*>(string) : otherwise;
}

template <typename Count>
bool store_count(void* target, size_t count) {
    *static_cast<Count*>(target) = static_cast<Count>(count);
    return true;
}

bool convert(const system_directive& directive, const format_argument& value) {
    const size_t so_far = directive.output.length;
    switch (value.type) {
    case FORMAT_DOUBLE:
        return append_value(directive, "", value.real);
    case FORMAT_LONG_DOUBLE:
        return append_value(directive, "L", value.long_real);
    case FORMAT_CHAR:
        return append_value(directive, "", static_cast<int>(value.integer));
    case FORMAT_WIDE_CHAR:
        return append_value(directive, "l", static_cast<wint_t>(value.integer));
    case FORMAT_STRING:
        return append_value(directive, "", string_or(value.pointer, "(NULL)"));
    case FORMAT_WIDE_STRING:
        return append_value(directive, "l", string_or(value.pointer, L"(NULL)"));
    case FORMAT_POINTER:
        return append_value(directive, "", value.pointer);
    case FORMAT_COUNT_SCHAR:
        return store_count<signed char>(value.pointer, so_far);
    case FORMAT_COUNT_SHORT:
        return store_count<short>(value.pointer, so_far);
    case FORMAT_COUNT_INT:
        return store_count<int>(value.pointer, so_far);
    case FORMAT_COUNT_LONG:
        return store_count<long>(value.pointer, so_far);
    case FORMAT_COUNT_LLONG:
        return store_count<long long>(value.pointer, so_far);
    default:
        return append_value(directive, "ll", value.integer);
    }
}

long long value_of(const format_amount& amount, std::span<const format_argument> table) {
    return amount.argument == FORMAT_NO_ARGUMENT ? amount.literal
                                                 : table[amount.argument - 1].integer;
}

bool append_directive(format_output& output, const format_directive& directive,
                      std::span<const format_argument> table) {
    if (directive.conversion == '%') {
        return append_text(output, "%");
    }
    const long long width = value_of(directive.width, table);
    const long long precision = value_of(directive.precision, table);
    if (std::max(llabs(width), precision) > INT_MAX) {
        errno = EOVERFLOW;
        return false;
    }
    return convert({output, directive, static_cast<int>(width), static_cast<int>(precision)},
                   table[directive.argument - 1]);
}

// The number of directives, if the format is nothing but "%s" over and over.
bool count_string_directives(std::string_view format, size_t& count) {
    constexpr std::string_view STRING = "%s";
    for (count = 0; format.starts_with(STRING); format.remove_prefix(STRING.size())) {
        ++count;
    }
    return format.empty();
}

const char* next_string(va_list& arguments) {
    return string_or(va_arg(arguments, const char*), "(NULL)");
}

int fail_stream(FILE* stream) {
    stream_set_error(stream);
    return -1;
}

} // namespace

char* format_into(char* buffer, size_t& length, const char* format, va_list arguments) {
    format_directives directives;
    format_arguments table;
    if (format_parse(format, directives, table) != 0 || format_fetch_args(arguments, table) != 0) {
        return nullptr;
    }
    format_output output{.text = buffer, .capacity = buffer != nullptr ? length : 0};
    for (const format_directive& directive : directives.items()) {
        if (!append_text(output, {format, directive.start}) ||
            !append_directive(output, directive, table.items())) {
            return nullptr;
        }
        format = directive.end;
    }
    if (!append_text(output, format)) {
        return nullptr;
    }
    length = output.length;
    return output.heap ? output.heap.release() : buffer;
}

int format_alloc(char*& result, const char* format, va_list arguments) {
    size_t length = 0;
    unique_malloc<char> text{format_into(nullptr, length, format, arguments)};
    if (!text) {
        return -1;
    }
    if (length > LONGEST_RESULT) {
        errno = EOVERFLOW;
        return -1;
    }
    result = text.release();
    return static_cast<int>(length);
}

char* format_alloc_or_die(const char* format, va_list arguments) {
    if (size_t count = 0; count_string_directives(format, count)) {
        return concat_string_args(count, arguments);
    }
    char* result = nullptr;
    if (format_alloc(result, format, arguments) < 0 && errno == ENOMEM) {
        die_memory_exhausted();
    }
    return result;
}

char* concat_string_args(size_t count, va_list arguments) {
    va_list strings;
    va_copy(strings, arguments);
    uint64_t total = 0;
    for (size_t taken = 0; taken < count && total <= LONGEST_RESULT; ++taken) {
        total += strlen(next_string(strings));
    }
    va_end(strings);
    if (total > LONGEST_RESULT) {
        errno = EOVERFLOW;
        return nullptr;
    }

    char* const result = alloc_chars_or_die(static_cast<size_t>(total) + 1);
    char* end = result;
    *end = '\0';
    va_copy(strings, arguments);
    for (size_t taken = 0; taken < count; ++taken) {
        end = stpcpy(end, next_string(strings));
    }
    va_end(strings);
    return result;
}

int stream_vprintf(FILE* stream, const char* format, va_list arguments) {
    std::array<char, STACK_RESULT_BYTES> buffer;
    size_t length = buffer.size();
    char* const text = format_into(buffer.data(), length, format, arguments);
    if (text == nullptr) {
        return fail_stream(stream);
    }
    const unique_malloc<char> heap{text != buffer.data() ? text : nullptr};
    if (fwrite(text, 1, length, stream) < length) {
        return -1;
    }
    if (length > LONGEST_RESULT) {
        errno = EOVERFLOW;
        return fail_stream(stream);
    }
    return static_cast<int>(length);
}

void report_formatted(int status, int error_number, const char* format, va_list arguments) {
    report_formatted_at(status, error_number, nullptr, 0, format, arguments);
}

void report_formatted_at(int status, int error_number, const char* file, unsigned line,
                         const char* format, va_list arguments) {
    const unique_malloc<char> text{format_alloc_or_die(format, arguments)};
    if (!text) {
        error(0, errno, "%s", gettext("unable to display error message"));
        abort();
    }
    if (file != nullptr) {
        error_at_line(status, error_number, file, line, "%s", text.get());
    } else {
        error(status, error_number, "%s", text.get());
    }
}
