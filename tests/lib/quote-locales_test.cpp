// Quoting in locales other than "C". The build makes them, in TEST_LOCALES.

#include <clocale>
#include <cstdint>
#include <string>

#include <libintl.h>

#include <gtest/gtest.h>

#include "lib/quote.h"
#include "tests/support/scratch.h"

namespace {

// Each test starts in the UTF-8 locale, even after one that switched to another encoding. LOCPATH
// has to be set before setlocale, which looks there for the locale, and LANGUAGE is removed
// because gettext would prefer it to the locale's own language.
class quote_locales : public in_scratch_directory {
protected:
    quote_locales() {
        setenv("LOCPATH", TEST_LOCALES, 1);
        unsetenv("LANGUAGE");
        EXPECT_NE(setlocale(LC_ALL, "xx.UTF-8"), nullptr);
    }
};

TEST_F(quote_locales, utf8_gets_curly_marks_and_keeps_its_printable_characters) {
    // A byte that starts no valid character is escaped alone and the scan goes on right after it:
    // in the fourth row \303 is escaped and the z behind it kept.
    const std::pair<const char*, const char*> cases[] = {
        {"it's é @", "‘it's é @’"},
        {"‘a’", "‘‘a\\’’"},
        {"\303", "‘\\303’"},
        {"\303z\377é", "‘\\303z\\377é’"},
        {"a\342\200", "‘a\\342\\200’"},
        {"\302\205\1", "‘\\302\\205\\001’"},
    };
    for (const auto& [text, quoted] : cases) {
        errno = EXDEV;
        EXPECT_STREQ(quote_msg(text), quoted);
        EXPECT_EQ(errno, EXDEV);
    }
    // The length cuts "é" after its first byte, which is then escaped as an incomplete character.
    EXPECT_STREQ(quote_msg_mem("é", 1), "‘\\303’");
    EXPECT_STREQ(quote_style0(QUOTE_CLOCALE, "a"), "‘a’");
    EXPECT_STREQ(quote_style0(QUOTE_SHELL, "é\302\205\377"), "é\302\205\377");
}

#if TEST_HAS_GB18030
TEST_F(quote_locales, a_later_byte_of_a_character_is_special_only_to_a_shell) {
    ASSERT_NE(setlocale(LC_ALL, "xx.GB18030"), nullptr);
    // The backslash here is the second byte of one character, so it is not doubled. The marks come
    // out in the locale's encoding too.
    EXPECT_STREQ(quote_msg("\x81\\"), "\xA1\xAE\x81\\\xA1\xAF");
    // A shell may read bytes and not characters, so the bar still calls for apostrophes. A brace
    // does so only as a whole word.
    EXPECT_STREQ(quote_style0(QUOTE_SHELL, "\x81|"), "'\x81|'");
    EXPECT_STREQ(quote_style0(QUOTE_SHELL, "\x81{"), "\x81{");
}

TEST_F(quote_locales, an_unfinished_character_hides_nothing_from_a_shell) {
    ASSERT_NE(setlocale(LC_ALL, "xx.GB18030"), nullptr);
    // The decoder waits for all four bytes of these before it looks at the third.
    EXPECT_STREQ(quote_style0(QUOTE_SHELL, "\2010;"), "'\2010;'");
    // The apostrophe must end the quoted part, appear escaped and open a new part, even behind two
    // bytes that look like the start of a character.
    EXPECT_STREQ(quote_style0(QUOTE_SHELL_ALWAYS, "\2010'"), "'\2010'\\'''");
}
#endif

TEST_F(quote_locales, a_catalogue_chooses_the_marks) {
    // A header, then the length and place of each key and each translation, then the strings.
    const uint32_t tables[] = {0x950412de, 0, 2, 28, 44, 0, 0, 1, 60, 1, 62, 2, 64, 2, 67};
    const char strings[] = "'\0`\0»\0«";
    fs::create_directories("xx/LC_MESSAGES");
    write_file("xx/LC_MESSAGES/marks.mo",
               std::string(reinterpret_cast<const char*>(tables), sizeof tables) +
                   std::string(strings, sizeof strings));
    bindtextdomain("marks", root.c_str());
    textdomain("marks");
    // Only the closing mark in use is escaped, so » gets a backslash and ’ does not.
    EXPECT_STREQ(quote_msg("a»’"), "«a\\»’»");
    // The text domain belongs to the whole process, so it is put back for later tests.
    textdomain("messages");
}

TEST_F(quote_locales, null_bytes_reset_a_conversion_and_no_bytes_are_incomplete) {
    mbstate_t state{};
    wchar_t wide = L'x';
    EXPECT_EQ(mb_to_wide(&wide, "a", 0, &state), MB_INCOMPLETE);
    // A null pointer asks for a reset of the state, which must leave the wide character alone.
    EXPECT_EQ(mb_to_wide(&wide, nullptr, 0, &state), 0U);
    EXPECT_EQ(wide, L'x');
}

} // namespace
