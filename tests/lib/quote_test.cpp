/*
 * Runs texts through the quoting styles and compares the results byte by byte, then checks short
 * buffers, the numbered slots that hold returned texts, the default options and the aborts on
 * misuse. Most style tests go through expect_quoted, which takes the options and a table of texts.
 * The slots and the default options are shared by the whole process, so the fixture puts both back
 * after each test.
 */
#include <csignal>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "lib/guards.h"
#include "lib/quote.h"
#include "tests/support/intercept.h"
#include "tests/support/scratch.h"

namespace {

using namespace std::string_literals;

struct quote_case {
    std::string text;
    std::string quoted;
};

// Compares one byte more than the reported length, which proves that a NUL follows the text and is
// not counted. Texts are passed with their size, so NULs inside them are quoted like other bytes.
void expect_quoted(const quote_options& options, std::initializer_list<quote_case> cases) {
    for (const auto& [text, quoted] : cases) {
        size_t length = 0;
        const unique_malloc<char> result{
            quote_alloc_len(text.data(), text.size(), &length, &options)};
        EXPECT_EQ(std::string(result.get(), length + 1), quoted + '\0') << options.style;
    }
}

// Works on its own copy of the options, so calls can be nested to mark several bytes.
quote_options escaping(char byte, quote_options options) {
    quote_options_toggle_char(&options, byte, 1);
    return options;
}

class quote : public testing::Test {
    void TearDown() override {
        quote_slots_free();
        default_quote_options = {};
    }
};

TEST_F(quote, messages_escape_whatever_is_unprintable_or_ambiguous) {
    // Other unprintable bytes take three octal digits, but a NUL is shortened to \0 unless a digit
    // follows. In the last row the NUL before the 9 is written \000, or the 9 would seem to belong
    // to the escape.
    expect_quoted({QUOTE_LOCALE}, {
                                      {"", "''"},
                                      {"a \"b\"@?", "'a \"b\"@?'"},
                                      {"it's a\\b", R"('it\'s a\\b')"},
                                      {"\a\b\f\n\r\t\v", R"('\a\b\f\n\r\t\v')"},
                                      {"\1z\33\177\303", R"('\001z\033\177\303')"},
                                      {"\0a\0009\0"s, R"('\0a\0009\0')"},
                                  });
    // In the "C" locale this style uses double marks, so the double one is escaped and the
    // apostrophe is not.
    expect_quoted({QUOTE_CLOCALE}, {{"'\"", R"("'\"")"}});
}

TEST_F(quote, the_literal_style_changes_nothing_but_may_drop_nuls) {
    // Neither the marked colon nor the flag for the outer marks has an effect, as this style adds
    // nothing.
    expect_quoted(escaping(':', {QUOTE_LITERAL, QUOTE_OMIT_OUTER}),
                  {{"a:\0\n'\377"s, "a:\0\n'\377"s}});
    expect_quoted({QUOTE_LITERAL, QUOTE_DROP_NULS}, {{"a\0b"s, "ab"}});
}

TEST_F(quote, a_shell_word_gets_apostrophes_only_when_it_needs_them) {
    // A std::string is walked without its final NUL, which a plain literal would add as one more
    // character.
    for (const char special : "\t\n\r !\"$&()*;<=>?[\\^`|"s) {
        expect_quoted({QUOTE_SHELL}, {{"a"s + special, "'a"s + special + "'"}});
    }
    // Position matters: a tilde or a hash is special only at the start of a word, and a brace only
    // as the whole word. Control characters and bytes beyond ASCII do not call for apostrophes.
    for (const char* plain : {"%+,-./09:@AZ]_az", "a~", "x#", "{}", "\1\a\377"}) {
        expect_quoted({QUOTE_SHELL}, {{plain, plain}});
    }
    // A word that is empty, or becomes so when its NUL is dropped, needs the marks or it would
    // vanish from the command line. An apostrophe cannot be escaped inside apostrophes, so it's
    // becomes 'it', then \', then 's'.
    expect_quoted({QUOTE_SHELL, QUOTE_DROP_NULS}, {
                                                      {"", "''"},
                                                      {"\0"s, "''"},
                                                      {"~", "'~'"},
                                                      {"#x", "'#x'"},
                                                      {"{", "'{'"},
                                                      {"it's", R"('it'\''s')"},
                                                  });
    expect_quoted(escaping(':', {QUOTE_SHELL}), {{"a:b", "'a:b'"}});
    expect_quoted(escaping(':', {QUOTE_SHELL_ALWAYS}), {{"a:b", "'a:b'"}, {"abc", "'abc'"}});
}

TEST_F(quote, the_c_styles_give_string_literals) {
    expect_quoted({QUOTE_C}, {{"it's \"x\"", R"("it's \"x\"")"}, {"?\?(", "\"?\?(\""}});
    expect_quoted({QUOTE_C, QUOTE_BREAK_TRIGRAPHS},
                  {{"?\?\?/ ?\?a ?\?", "\"?\?\"\"?/ ?\?a ?\?\""}});
    // Marks appear only once something needs an escape. The lone backslash in the second row
    // therefore stays single, while the newline in the third brings the marks and doubles the
    // backslash behind it. A marked colon brings the marks but gets no backslash.
    expect_quoted(escaping(':', {QUOTE_C_MAYBE, QUOTE_BREAK_TRIGRAPHS}),
                  {
                      {"", ""},
                      {"a b\\", "a b\\"},
                      {"a\n\\", R"("a\n\\")"},
                      {"\"", R"("\"")"},
                      {"\1", R"("\001")"},
                      {"\0"s, R"("\0")"},
                      {"a:b", R"("a:b")"},
                      {"a?\?(b", R"("a?""?(b")"},
                  });
    // Without outer marks a double quote ends nothing, so it is not escaped.
    expect_quoted(escaping(':', {QUOTE_ESCAPE, QUOTE_OMIT_OUTER}), {{"\"\\:\n", R"("\\\:\n)"}});
}

TEST_F(quote, an_escape_is_not_escaped_again) {
    // Both bytes of an escape are themselves marked for escaping here. The NUL must still give \0
    // and the backslash \\, with no further round over the output.
    expect_quoted(escaping('0', escaping('\\', {QUOTE_ESCAPE})), {{"\0\\"s, R"(\0\\)"}});
}

TEST_F(quote, a_custom_closing_mark_is_escaped_only_where_it_is_whole) {
    // In the text the first >> is escaped, while the single > at the end stays plain although the
    // closing mark follows it.
    EXPECT_STREQ(quote_custom("<<", ">>", "<<x>>y>"), R"(<<<<x\>>y>>>)");
    // The length stops after "a]", so the second bracket must not be read to complete a closing
    // mark.
    EXPECT_STREQ(quote_custom_mem("[", "]]", "a]]", 2), "[a]]]");
    // The outer marks are left out until an escape is needed, and then both return.
    expect_quoted({QUOTE_CUSTOM, QUOTE_OMIT_OUTER, {}, "<<", ">>"},
                  {{"x>", "x>"}, {"x>>y", R"(<<x\>>y>>)"}});
}

TEST_F(quote, a_short_buffer_is_filled_but_never_overrun) {
    const quote_options options = quote_options_for_style(QUOTE_LOCALE);
    // The result needs 8 bytes and a NUL. Size 3 cuts it and size 8 holds it without a NUL, while
    // size 9 has room for both. The return value is 8 in each case, and the remaining # signs show
    // that nothing was written past the size.
    for (const auto& [size, content] :
         {std::pair{size_t{3}, "'ab#######"s}, {8, "'abcdef'##"s}, {9, "'abcdef'\0#"s}}) {
        std::string buffer(10, '#');
        EXPECT_EQ(quote_buffer(buffer.data(), size, "abcdef", QUOTE_UNTIL_NUL, &options), 8U);
        EXPECT_EQ(buffer, content);
    }
}

TEST_F(quote, slots_keep_their_texts_while_others_grow) {
    // With two marks and a NUL, 253 letters take 256 bytes and 254 take 257, so the lengths lie on
    // both sides of that size.
    for (const size_t length : {1U, 253U, 254U, 5000U}) {
        const std::string text(length, 'x');
        errno = EXDEV;
        const char* const first = quote_msg(text.c_str());
        // The higher slots are filled before the first text is compared, so growing the slots must
        // not move or free a text already handed out.
        const char* const sixth = quote_msg_n(5, "six");
        const char* const tenth = quote_style_n(9, QUOTE_C, text.c_str());
        EXPECT_EQ(errno, EXDEV);
        EXPECT_EQ(first, "'" + text + "'");
        EXPECT_STREQ(sixth, "'six'");
        EXPECT_EQ(tenth, '"' + text + '"');
        quote_slots_free();
    }
}

TEST_F(quote, a_short_text_in_slot_0_needs_no_memory) {
    // 255 letters and a NUL take 256 bytes. The default style adds no marks.
    const std::string text(255, 'x');
    const auto failure = failing_call("malloc", ENOMEM);
    EXPECT_EQ(quote_default(text.c_str()), text);
    EXPECT_EQ(failure.count(), 0);
}

TEST_F(quote, null_options_are_the_default_ones) {
    // The length covers the NUL, and the default options drop it. With it kept, the comparison
    // would end at "a:".
    EXPECT_STREQ(quote_for_colon_message_mem("a:\0b", 4), "a:b");
    EXPECT_EQ(take_string(quote_alloc("a\0b", 3, nullptr)), "ab");

    quote_options_set_style(nullptr, QUOTE_ESCAPE);
    // Toggling returns the earlier setting of the byte, hence 0 twice. Byte 255 is bit 31 of word
    // 7, as 7 * 32 + 31 = 255, which is the bit looked up in the copy below.
    EXPECT_EQ(quote_options_toggle_char(nullptr, '\377', 1), 0);
    EXPECT_EQ(quote_options_toggle_char(nullptr, 'x', 1), 0);
    EXPECT_STREQ(quote_for_colon_message("x:"), R"(\x\:)");
    // Just the lowest bit of the value counts, so 2 clears the mark and returns the 1 set before.
    EXPECT_EQ(quote_options_toggle_char(nullptr, 'x', 2), 1);
    // The colon was marked for the earlier call alone and not in the default options.
    EXPECT_STREQ(quote_default("x:"), "x:");
    EXPECT_EQ(quote_options_set_flags(nullptr, QUOTE_OMIT_OUTER), 0);

    const unique_malloc<quote_options> copy{quote_options_clone(nullptr)};
    EXPECT_EQ(quote_options_get_style(copy.get()), QUOTE_ESCAPE);
    // The copy carries the flags set above, and setting new ones returns the old.
    EXPECT_EQ(quote_options_set_flags(copy.get(), 0), QUOTE_OMIT_OUTER);
    EXPECT_EQ(copy->escape_set[7], 0x80000000U);
}

TEST_F(quote, misuse_aborts) {
    const testing::KilledBySignal aborted{SIGABRT};
    EXPECT_EXIT(std::ignore = quote_msg_n(-1, ""), aborted, "");
    EXPECT_EXIT(std::ignore = quote_style0(QUOTE_CUSTOM, ""), aborted, "");
    EXPECT_EXIT(std::ignore = quote_style0(static_cast<quote_style>(9), ""), aborted, "");
    EXPECT_EXIT(std::ignore = quote_custom("<", nullptr, ""), aborted, "");
    // Choosing the style without marks is allowed, and the abort comes when a text is quoted. This
    // changes the parent process, unlike the calls inside EXPECT_EXIT, so the fixture has to undo
    // it.
    quote_options_set_style(nullptr, QUOTE_CUSTOM);
    EXPECT_EXIT(std::ignore = quote_default(""), aborted, "");
}

} // namespace
