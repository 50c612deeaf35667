#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "lib/format.h"
#include "lib/guards.h"
#include "tests/support/intercept.h"
#include "tests/support/outcome.h"
#include "tests/support/scratch.h"

namespace {

using format = in_scratch_directory;

// Hands the trailing arguments to `use` as a va_list, out of sight of the compiler's format check.
template <typename Use>
auto with_arguments(Use use, const char* text, ...) {
    va_list arguments;
    va_start(arguments, text);
    auto result = use(text, arguments);
    va_end(arguments);
    return result;
}

// The result, or else the text of the error.
std::string formatted(const char* text, auto... values) {
    const auto use = [](const char* given, va_list arguments) -> std::string {
        char* result = nullptr;
        const int length = format_alloc(result, given, arguments);
        const unique_malloc<char> owner{result};
        return length < 0 ? strerror(errno) : std::string(result, static_cast<size_t>(length));
    };
    return with_arguments(use, text, values...);
}

std::string formatted_or_die(const char* text, auto... values) {
    return take_string(with_arguments(format_alloc_or_die, text, values...));
}

int printed(FILE* stream, const char* text, auto... values) {
    const auto use = [=](const char* given, va_list arguments) {
        return stream_vprintf(stream, given, arguments);
    };
    return with_arguments(use, text, values...);
}

TEST_F(format, every_type_is_fetched_at_its_own_size) {
    EXPECT_EQ(formatted("%hhd %hhu %hd %hu %i %u", 255, 257, 65535, -1, -1, -1),
              "-1 1 -1 65535 -1 4294967295");
    EXPECT_EQ(formatted("%ld %lld %Lx %ju %c", -2L, LLONG_MIN, 1ULL << 40, UINTMAX_MAX, 'c'),
              "-2 -9223372036854775808 10000000000 18446744073709551615 c");
    const std::string word = std::to_string(SIZE_MAX);
    EXPECT_EQ(formatted("%zu %Zu %lu %td", SIZE_MAX, SIZE_MAX, ULONG_MAX, ptrdiff_t{-3}),
              word + " " + word + " " + word + " -3");
    EXPECT_EQ(formatted("%.1f %Lg %lE %a", 1.5, 2.5L, 100.0, 1.0), "1.5 2.5 1.000000E+02 0x1p+0");
    EXPECT_EQ(formatted("%lc%C%ls%S %p", L'a', L'b', L"c", L"d", 0x10L), "abcd 0x10");
    EXPECT_EQ(formatted("%s %.3S", nullptr, nullptr), "(NULL) (NU");
    EXPECT_EQ(formatted("a%cb%%", 0), std::string("a\0b%", 4));
}

TEST_F(format, flags_widths_and_precisions_reach_the_conversion) {
    EXPECT_EQ(formatted("%+05d|%-4s|% d|%#o|%'I--+#3x|%.s|%.0d|", 1, "a", 2, 8, 255, "b", 0),
              "+0001|a   | 2|010|0xff|||");
    EXPECT_EQ(formatted("%*.*s|%*d|%.*s", 4, 2, "abc", -3, 1, -1, "abc"), "  ab|1  |abc");
}

TEST_F(format, arguments_may_be_numbered) {
    EXPECT_EQ(formatted("%2$s %1$s %2$s", "x", "y"), "y x y");
    EXPECT_EQ(formatted("%3$*1$.*2$f", 6, 2, 1.0), "  1.00");
    EXPECT_EQ(formatted("%2$d %d %d", 1, 2), "2 1 2");
}

TEST_F(format, a_count_is_stored_at_the_size_of_its_target) {
    signed char bytes[2] = {-1, -1};
    short half = -1;
    int plain = -1;
    long wide = -1;
    long long widest = -1;
    EXPECT_EQ(formatted("a%hhnb%hnc%nd%lne%lln", bytes, &half, &plain, &wide, &widest), "abcde");
    EXPECT_EQ(std::tuple(bytes[0], bytes[1], half, plain, wide, widest),
              std::tuple(1, -1, 2, 3, 4, 5));
}

TEST_F(format, bad_formats_and_values_fail) {
    for (const char* text : {"%", "%5", "%k", "%hhhd", "%0$d", "%0$%", "%*0$d", "%2$d", "%1$d %1$s",
                             "%2000000000$d", "%99999999999999999999$d"}) {
        EXPECT_EQ(formatted(text, 1, 2), strerror(EINVAL)) << text;
    }
    EXPECT_EQ(formatted("%4294967297d", 1), strerror(EOVERFLOW));
    EXPECT_EQ(formatted("%ls", L"\x100"), strerror(EILSEQ));
}

TEST_F(format, the_callers_buffer_is_used_exactly_when_the_result_fits) {
    for (size_t size = 0; size <= 8; ++size) {
        const auto buffer = std::make_unique<char[]>(size);
        size_t length = size;
        const auto use = [&](const char* text, va_list arguments) {
            return format_into(buffer.get(), length, text, arguments);
        };
        char* const result = with_arguments(use, "a%sd%d", "bc", 56);
        const unique_malloc<char> heap{result != buffer.get() ? result : nullptr};
        EXPECT_STREQ(result, "abcd56");
        EXPECT_EQ(length, 6U);
        EXPECT_EQ(heap == nullptr, size > 6) << size;
    }
}

TEST_F(format, each_allocation_may_fail) {
    for (const char* call : {"malloc", "calloc"}) {
        std::string result;
        int failures = 0;
        for (; result != "123456789012345"; ++failures) {
            const auto failure = failing_call(call, ENOMEM, {.after = failures, .times = 1});
            result = formatted("%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d", 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2,
                               3, 4, 5);
            ASSERT_TRUE(failure.count() <= failures || result == strerror(ENOMEM)) << result;
            ASSERT_LT(failures, 100);
        }
        EXPECT_GT(failures, 2);
    }
}

TEST_F(format, the_dying_form_dies_only_for_want_of_memory) {
    EXPECT_EQ(formatted_or_die(""), "");
    EXPECT_EQ(formatted_or_die("%s%s", "ab", "cd"), "abcd");
    EXPECT_EQ(formatted_or_die("%s", nullptr), "(NULL)");
    EXPECT_EQ(formatted_or_die("%s%d", "ab", 1), "ab1");
    EXPECT_EQ(formatted_or_die("%s%k", "ab"), "(null)");
    const auto without_memory = [] {
        const auto failure = failing_call("malloc", ENOMEM);
        formatted_or_die("%d", 1);
    };
    EXPECT_EXIT(without_memory(), testing::ExitedWithCode(1), "memory exhausted");
}

TEST_F(format, a_stream_gets_the_whole_result_or_an_error_mark) {
    owned<FILE, fclose> stream{fopen("file", "w")};
    const auto without_memory = [&] {
        const auto no_calloc = failing_call("calloc", ENOMEM);
        const auto no_malloc = failing_call("malloc", ENOMEM);
        return printed(stream.get(), "%1999d", 1);
    };
    EXPECT_EQ(without_memory(), 1999);
    EXPECT_EQ(printed(stream.get(), "%3000d", 2), 3000);
    EXPECT_FALSE(ferror(stream.get()));
    EXPECT_EQ(printed(stream.get(), "a%k"), -1);
    EXPECT_TRUE(ferror(stream.get()));
    stream.reset(fopen("/dev/full", "w"));
    EXPECT_EQ(read_file("file"), std::string(1998, ' ') + "1" + std::string(2999, ' ') + "2");

    EXPECT_EQ(error_of(printed(stream.get(), "%100000d", 1)), ENOSPC);
}

TEST_F(format, reports_go_through_the_systems_reporter) {
    const auto report = [](const char* text, va_list arguments) {
        report_formatted(4, ENOENT, text, arguments);
        return 0;
    };
    const auto report_at = [](const char* text, va_list arguments) {
        report_formatted_at(5, 0, "file", 12, text, arguments);
        return 0;
    };
    EXPECT_EXIT(with_arguments(report, "a %s", "%d"), testing::ExitedWithCode(4),
                ": a %d: No such file or directory\n$");
    EXPECT_EXIT(with_arguments(report_at, "%d", 1), testing::ExitedWithCode(5), ":file:12: 1\n$");
    EXPECT_EXIT(with_arguments(report, "%k"), testing::KilledBySignal(SIGABRT),
                ": unable to display error message: Invalid argument\n");
}

} // namespace
