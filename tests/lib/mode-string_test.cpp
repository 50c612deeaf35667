/*
 * Checks mode texts such as u+x or 0755 by parsing them into edits and applying these to a
 * starting mode. Besides the new mode, the bits that the edits govern are compared, since they
 * tell a bit that was set on purpose from one that was merely left. Files, directories and the
 * umask change the outcome and have their own tables. The last tests take a mode from an existing
 * file and turn modes into letters.
 */
#include <gtest/gtest.h>

#include "lib/guards.h"
#include "lib/mode-string.h"
#include "tests/support/scratch.h"

namespace {

using mode_string = in_scratch_directory;

struct mode_case {
    const char* text;
    mode_t before, after, changed;
};

void expect_modes(bool is_directory, mode_t umask_value, std::initializer_list<mode_case> cases) {
    for (const auto& [text, before, after, changed] : cases) {
        const unique_malloc<mode_edit> edits{mode_parse(text)};
        ASSERT_TRUE(edits) << text;
        mode_t bits = 0;
        EXPECT_EQ(mode_apply(before, is_directory, umask_value, edits.get(), &bits), after) << text;
        EXPECT_EQ(bits, changed) << text;
    }
}

TEST_F(mode_string, invalid_texts_are_refused) {
    // Numbers end at 7777 and cannot follow a class, and a copy such as u=g takes a single class.
    for (const char* text : {"",      "8",        "78",     "10000", "40000000000755",
                             "0755x", "755,u+x",  "u",      "ug",    "u+x,",
                             ",u+x",  "u+x,,g+x", "x+u",    "u+q",   "u=755",
                             "=755u", "=7+x",     "=10000", "=8",    "u=go",
                             "u=gr",  "u=rg",     "u=a",    "u+x "}) {
        EXPECT_FALSE(unique_malloc<mode_edit>{mode_parse(text)}) << text;
    }
}

TEST_F(mode_string, edits_apply_to_a_file_in_order) {
    // "u=o,o+g" on 0651 first copies 1 to the owner, giving 0151, then adds the group's 5 to the
    // others, giving 0155. "o+x,u+rX" shows that X looks at the mode as edited so far: the x just
    // given to others lets the owner have one.
    expect_modes(false, 0,
                 {
                     {"755", S_IFREG | 06000, 0755, 07777},
                     {"7777", 0, 07777, 07777},
                     {"a=rwx,o-w", 07000, 0775, 07777},
                     {"u+x", 0644, 0744, 0100},
                     {"ug=", 07777, 01007, 06770},
                     {"u+r-w+x", 0200, 0500, 0700},
                     {"+", 0640, 0640, 0},
                     {"u+s,g+s,+t", 0, 07000, 07000},
                     {"o+s,u+t", 0, 0, 0},
                     {"g=u", 0640, 0660, 02070},
                     {"u=o,o+g", 0651, 0155, 04705},
                     {"u+X", 0644, 0644, 0},
                     {"o+x,u+rX", 0, 0501, 0501},
                     {"=755,u-x", 06000, 0655, 07777},
                     {"-022", 0777, 0755, 022},
                 });
}

TEST_F(mode_string, the_umask_counts_only_where_neither_class_nor_number_is_given) {
    // "+w" reaches 0222 without 022, which is 0200; "a+w" names its classes and reaches all of
    // 0222.
    expect_modes(false, 022,
                 {
                     {"+w", 0, 0200, 0200},
                     {"-w", 0222, 022, 0200},
                     {"=rw", 0777, 0644, 07777},
                     {"a+w", 0, 0222, 0222},
                     {"666", 0, 0666, 07777},
                     {"+666", 0, 0666, 0666},
                 });
}

TEST_F(mode_string, a_directory_keeps_set_id_bits_that_are_not_named) {
    // Up to four digits leave unnamed set-ID bits alone, so 0755 on 07000 clears the sticky bit
    // but keeps 06000; a fifth digit or "=" clears them too.
    expect_modes(true, 0,
                 {
                     {"0755", 07000, 06755, 01777},
                     {"2755", 04000, 06755, 03777},
                     {"00755", 06000, 0755, 07777},
                     {"=755", 06000, 0755, 07777},
                     {"a=rx", 07777, 06555, 01777},
                     {"g-s", 06000, 04000, 02000},
                     {"g=s", 04070, 06000, 02070},
                     {"u+X", 0, 0100, 0100},
                 });
}

TEST_F(mode_string, a_reference_gives_the_whole_mode_of_the_file_behind_it) {
    write_file("file");
    ASSERT_EQ(chmod("file", 04640), 0);
    ASSERT_EQ(symlink("file", "link"), 0);
    const unique_malloc<mode_edit> edits{mode_from_reference("link")};
    // Neither the set-ID bit that a directory would keep nor the strict umask may affect a mode
    // taken from a file.
    EXPECT_EQ(mode_apply(02777, true, 077, edits.get(), nullptr), 04640U);
    EXPECT_EQ(mode_from_reference("missing"), nullptr);
}

TEST_F(mode_string, letters_show_the_type_and_every_bit) {
    const std::pair<mode_t, const char*> cases[] = {
        {S_IFREG | 04755, "-rwsr-xr-x "}, {S_IFDIR | 01000, "d--------T "},
        {S_IFLNK | 07777, "lrwsrwsrwt "}, {S_IFBLK | 06000, "b--S--S--- "},
        {S_IFCHR | 0421, "cr---w---x "},  {S_IFIFO | 0142, "p--xr---w- "},
        {S_IFSOCK | 0214, "s-w---xr-- "}, {0, "?--------- "},
    };
    for (const auto& [mode, text] : cases) {
        struct stat status {};
        status.st_mode = mode;
        mode_letters letters;
        // The filler shows that the terminating null is written too.
        letters.fill('#');
        stat_mode_to_letters(status, letters);
        EXPECT_STREQ(letters.data(), text);
    }
}

} // namespace
