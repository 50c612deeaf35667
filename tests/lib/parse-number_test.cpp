/*
 * Checks the conversion of text into a 32-bit number with an optional scaling suffix. Each table
 * row gives the value, the result and the text left over, and expect_numbers() runs the rows with
 * base 0, so 0x and a leading 0 select the base. On overflow the value is the largest one; on
 * invalid text it stays as it was.
 */
#include <tuple>

#include <gtest/gtest.h>

#include "lib/parse-number.h"

namespace {

constexpr uint32_t UNTOUCHED = 77;

struct number_case {
    const char* text;
    uint32_t value;
    parse_result result = PARSE_OK;
    const char* rest = "";
};

void expect_numbers(const char* suffixes, std::initializer_list<number_case> cases) {
    for (const number_case& row : cases) {
        // Preset to a number that no valid row yields, to show that invalid text writes nothing.
        uint32_t value = UNTOUCHED;
        const char* end = nullptr;
        EXPECT_EQ(xstrtoul(row.text, &end, 0, value, suffixes), row.result) << row.text;
        EXPECT_EQ(value, row.value) << row.text;
        EXPECT_STREQ(end, row.rest) << row.text;
    }
}

TEST(parse_number, numbers_have_32_bits_on_every_machine) {
    // 4294967296 still fits a 64-bit unsigned long, so strtoul() alone would not report it there.
    // A minus sign is refused even for zero.
    expect_numbers(nullptr, {
                                {"0x10", 16},
                                {"010", 8},
                                {" \t+12", 12},
                                {"12abc", 12, PARSE_OK, "abc"},
                                {"4294967295", UINT32_MAX},
                                {"4294967296", UINT32_MAX, PARSE_OVERFLOW},
                                {"99999999999999999999999", UINT32_MAX, PARSE_OVERFLOW},
                                {"", UNTOUCHED, PARSE_INVALID},
                                {"k", UNTOUCHED, PARSE_INVALID, "k"},
                                {" -0", UNTOUCHED, PARSE_INVALID, " -0"},
                            });
}

TEST(parse_number, an_accepted_suffix_scales_the_number) {
    // A suffix alone counts as one: K is 1024. 8388608 blocks of 512 are exactly 2 to the 32, one
    // more than fits. The q is in the list but has no factor, so 2 stays unscaled.
    expect_numbers("bBcwkKmMgGtTPEZYq", {
                                            {"3c", 3},
                                            {"3w", 6},
                                            {"3b", 1536},
                                            {"3B", 3072},
                                            {"2k", 2048},
                                            {"K", 1024},
                                            {"1m", 1048576},
                                            {"3G", 3221225472},
                                            {"0Y", 0},
                                            {"4g", UINT32_MAX, PARSE_OVERFLOW},
                                            {"1T", UINT32_MAX, PARSE_OVERFLOW},
                                            {"8388608b", UINT32_MAX, PARSE_OVERFLOW},
                                            {"1Zz", UINT32_MAX, PARSE_OVERFLOW_AND_BAD_SUFFIX, "z"},
                                            {"2kB", 2048, PARSE_BAD_SUFFIX, "B"},
                                            {"2q", 2, PARSE_BAD_SUFFIX, "q"},
                                            {"", UNTOUCHED, PARSE_INVALID},
                                        });
    // An empty list allows no suffix, whereas a null one accepts whatever follows.
    expect_numbers("", {{"5", 5}, {"0day", 0, PARSE_BAD_SUFFIX, "day"}});
}

TEST(parse_number, a_second_suffix_chooses_the_base) {
    // The 0 in the list admits a second suffix: B or D after k or M means powers of 1000, iB
    // powers of 1024. "2BB" stays at 1024 either way, and an i without its B is left over.
    expect_numbers("kKMB0", {
                                {"2kB", 2000},
                                {"2MD", 2000000},
                                {"2KiB", 2048},
                                {"2BB", 2048},
                                {"2Ki", 2048, PARSE_BAD_SUFFIX, "i"},
                                {"2G", 2, PARSE_BAD_SUFFIX, "G"},
                            });
}

TEST(parse_number, the_base_is_checked) {
    uint32_t value = 0;
    EXPECT_EQ(xstrtoul("z", nullptr, 36, value, nullptr), PARSE_OK);
    EXPECT_EQ(value, 35U);
    // Base 1 merely counts as invalid input, while 37 trips an assertion.
    EXPECT_EQ(xstrtoul("0", nullptr, 1, value, "0"), PARSE_INVALID);
    EXPECT_DEATH(std::ignore = xstrtoul("1", nullptr, 37, value, nullptr), "strtol_base <= 36");
}

} // namespace
