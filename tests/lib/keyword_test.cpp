/*
 * Checks abbreviated keywords against a table in which several spellings share a value, and the
 * way back from a value to a keyword. Ambiguity depends on values, not on spellings, as long as a
 * value table is given.
 */
#include <string>

#include <gmock/gmock.h>

#include "lib/keyword.h"

namespace {

constexpr const char* KEYWORDS[] = {"redder", "reddish", "rose", "green", "grass", "red", nullptr};

// They differ in one byte each, so every byte of a value has to be compared.
constexpr int VALUES[] = {0, 0, 0x100, 0x10000, 0x10000, 0x1000000};

TEST(keyword, an_abbreviation_must_leave_only_one_meaning) {
    const std::pair<const char*, ptrdiff_t> cases[] = {
        {"rose", 2},
        {"ro", 2},
        {"red", 5},
        {"redd", 0},
        {"gr", 3},
        {"re", KEYWORD_AMBIGUOUS},
        {"", KEYWORD_AMBIGUOUS},
        {"roses", KEYWORD_INVALID},
        {"Rose", KEYWORD_INVALID},
    };
    // Spellings of equal value do not clash: "redd" fits two keywords of value 0 and yields the
    // first, while "re" also fits "red". A complete keyword wins over longer ones.
    for (const auto& [argument, match] : cases) {
        EXPECT_EQ(keyword_match(argument, KEYWORDS, VALUES, sizeof(int)), match) << argument;
    }
    // Without values each position counts as its own meaning, so green and grass now clash.
    EXPECT_EQ(keyword_match("gr", KEYWORDS, nullptr, 0), KEYWORD_AMBIGUOUS);
    EXPECT_EQ(keyword_match("red", KEYWORDS, nullptr, 0), 5);
}

TEST(keyword, a_bad_one_is_reported_with_the_valid_ones_before_the_hook_runs) {
    const auto match = [](const char* argument) {
        return keyword_match_or_die("hue", argument, KEYWORDS, VALUES, sizeof(int),
                                    [] { _exit(9); });
    };
    const std::string listing = "Valid arguments are:\n"
                                "  - 'redder', 'reddish'\n"
                                "  - 'rose'\n"
                                "  - 'green', 'grass'\n"
                                "  - 'red'\n";
    EXPECT_EQ(match("gra"), 4);
    EXPECT_EXIT(match("r"), testing::ExitedWithCode(9),
                testing::EndsWith(": ambiguous argument 'r' for 'hue'\n" + listing));
    // The newline has to appear escaped, which keeps the message on one line.
    EXPECT_EXIT(match("x\n"), testing::ExitedWithCode(9),
                testing::EndsWith(": invalid argument 'x\\n' for 'hue'\n" + listing));
}

TEST(keyword, a_value_leads_back_to_its_first_keyword) {
    const int unknown = 1;
    EXPECT_STREQ(keyword_for_value(&VALUES[4], KEYWORDS, VALUES, sizeof(int)), "green");
    EXPECT_EQ(keyword_for_value(&unknown, KEYWORDS, VALUES, sizeof(int)), nullptr);
}

} // namespace
