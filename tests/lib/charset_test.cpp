#include <cstdio>
#include <string>

#include <langinfo.h>

#include <gtest/gtest.h>

#include "lib/charset.h"
#include "lib/quote.h"
#include "tests/support/intercept.h"
#include "tests/support/scratch.h"

namespace {

char* code_set = nullptr;

} // namespace

extern "C" char* __wrap_nl_langinfo(nl_item item);
char* __wrap_nl_langinfo(nl_item /*item*/) {
    return code_set;
}

namespace {

class charset : public in_scratch_directory {
protected:
    charset() { setenv("CHARSETALIASDIR", ".", 1); }

    // The alias file is read once in a process, so each question gets a process of its own.
    static void expect_answer(std::string reported, const std::string& expected,
                              const char* (*ask)() = locale_charset_name) {
        code_set = reported.data();
        EXPECT_EXIT((fputs(ask(), stderr), _exit(0)), testing::ExitedWithCode(0),
                    testing::Eq(expected));
    }
};

TEST_F(charset, the_first_matching_alias_gives_the_name) {
    const struct {
        std::string file, reported, name;
    } cases[] = {
        {"", "KOI8-R", "KOI8-R"},
        {"", "", "ASCII"},
        {"a b\nb c\nb d", "b", "c"},
        {"a b\nb c", "a", "b"},
        {"A b", "a", "a"},
        {"a b * any", "", "any"},
        {"# a wrong\n\t x y # a wrong\na\n\nright", "a", "right"},
        {"x y a", "a", "a"},
        {"x " + std::string(50, 'y') + "a split", "a", "split"},
    };
    for (const auto& [file, reported, name] : cases) {
        write_file("charset.alias", file);
        expect_answer(reported, name);
    }
}

TEST_F(charset, a_list_that_cannot_be_loaded_is_empty_for_good) {
    write_file("other", "a b c d");
    fs::create_symlink("other", "charset.alias");
    expect_answer("a", "a");

    fs::rename("other", "charset.alias");
    expect_answer("a", "a", [] {
        const auto failure = failing_call("realloc", ENOMEM, {.after = 2, .times = 1});
        std::ignore = locale_charset_name();
        return locale_charset_name();
    });
}

TEST_F(charset, the_name_chooses_the_quote_marks) {
    const std::pair<const char*, const char*> cases[] = {
        {"utf-8", "‘x’"}, {"gB18030", "\xA1\xAEx\xA1\xAF"}, {"UTF8", "'x'"}, {"UTF-80", "'x'"}};
    for (const auto& [reported, quoted] : cases) {
        expect_answer(reported, quoted, [] { return quote_msg("x"); });
    }
}

} // namespace
