// Takes a printf format apart and collects its arguments, for lib/format.h.
#pragma once

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>

#include "lib/guards.h"

// A list of plain records that needs no allocation while it is short.
template <typename T>
class short_list {
public:
    [[nodiscard]] std::span<T> items() { return {heap_ ? heap_.get() : inline_.data(), count_}; }

    // False, with ENOMEM, when the list cannot grow.
    [[nodiscard]] bool append(const T& item) {
        if (count_ == capacity_) {
            unique_malloc<T> larger{static_cast<T*>(calloc(capacity_, 2 * sizeof(T)))};
            if (!larger) {
                return false;
            }
            std::ranges::copy(items(), larger.get());
            heap_ = std::move(larger);
            capacity_ *= 2;
        }
        ++count_;
        items().back() = item;
        return true;
    }

private:
    static constexpr size_t INLINE_COUNT = 7;

    std::array<T, INLINE_COUNT> inline_{};
    unique_malloc<T> heap_;
    size_t count_ = 0;
    size_t capacity_ = INLINE_COUNT;
};

enum format_type {
    FORMAT_NONE,
    FORMAT_SCHAR,
    FORMAT_UCHAR,
    FORMAT_SHORT,
    FORMAT_USHORT,
    FORMAT_INT,
    FORMAT_UINT,
    FORMAT_LONG,
    FORMAT_ULONG,
    FORMAT_LLONG,
    FORMAT_ULLONG,
    FORMAT_DOUBLE,
    FORMAT_LONG_DOUBLE,
    FORMAT_CHAR,
    FORMAT_WIDE_CHAR,
    FORMAT_STRING, // From here on, all are pointers.
    FORMAT_WIDE_STRING,
    FORMAT_POINTER,
    FORMAT_COUNT_SCHAR,
    FORMAT_COUNT_SHORT,
    FORMAT_COUNT_INT,
    FORMAT_COUNT_LONG,
    FORMAT_COUNT_LLONG,
};

struct format_argument {
    format_type type;
    union {
        long long integer; // Of any size, and characters. An unsigned long long keeps its bits.
        double real;
        long double long_real;
        void* pointer; // Strings and the targets of %n too.
    };
};

// Bit n of a directive's flags stands for the n-th of these.
constexpr std::string_view FORMAT_FLAGS = "'-+ #0I";

// Arguments are numbered from 1.
constexpr size_t FORMAT_NO_ARGUMENT = 0;

// A width or a precision: taken from an argument, or else written out.
struct format_amount {
    size_t argument;
    long long literal; // May exceed the range of int, but not by much. -1 for no precision.
};

struct format_directive {
    const char* start; // At the '%'.
    const char* end;
    unsigned flags;
    format_amount width;
    format_amount precision;
    char conversion; // 'C' and 'S' appear as 'c' and 's' with a wide argument.
    size_t argument;
};

using format_directives = short_list<format_directive>;
using format_arguments = short_list<format_argument>;

// Fills two empty lists, the second with types alone. Returns 0, or -1 with EINVAL or ENOMEM.
[[nodiscard]] int format_parse(const char* format, format_directives& directives,
                               format_arguments& table);

// Fills in the values. Returns 0, or -1 with EINVAL when the format skipped an argument, whose
// size therefore is unknown.
[[nodiscard]] int format_fetch_args(va_list arguments, format_arguments& table);
