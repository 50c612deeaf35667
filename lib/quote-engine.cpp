#include "lib/quote-engine.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <span>
#include <string_view>

#include <libintl.h>
#include <strings.h>

#include "lib/charset.h"
#include "lib/guards.h"

namespace {

constexpr std::string_view SHELL_SPECIAL = "\t\n\r !\"$&'()*;<=>?[\\^`|";
constexpr std::string_view SHELL_SPECIAL_FIRST = "#~";
constexpr std::string_view SHELL_SPECIAL_ALONE = "{}";

constexpr std::string_view NAMED_CONTROLS = "\a\b\f\n\r\t\v";
constexpr std::string_view CONTROL_NAMES = "abfnrtv";
constexpr std::string_view TRIGRAPH_ENDS = "!'()-/<=>";

constexpr struct {
    const char* charset;
    const char* open;
    const char* close;
} CURLY_MARKS[] = {
    {"UTF-8", "\xE2\x80\x98", "\xE2\x80\x99"},
    {"GB18030", "\xA1\xAE", "\xA1\xAF"},
};

// What a style and its flags come to.
struct quote_rules {
    std::string_view open;
    std::string_view close;
    bool for_shell;
    bool backslashes;
    bool omit_outer;
    bool break_trigraphs;
    bool drop_nuls;
    const quote_escape_set* escape_set;
};

// One attempt at quoting a text.
struct quote_pass {
    quote_rules rules;
    std::span<char> buffer;
    std::string_view rest;
    size_t length;    // Of the result so far, also where the buffer is too small for it.
    bool needs_marks; // Ends an attempt to do without them.
};

struct character {
    std::string_view bytes;
    bool printable;
};

bool is_one_of(char byte, std::string_view set) {
    return set.find(byte) != std::string_view::npos;
}

// The first `count` bytes, which must exist.
std::string_view head(std::string_view text, size_t count) {
    return {text.data(), count};
}

quote_rules rules_for(quote_style style, int flags, const char* open, const char* close) {
    const bool omit =
        (flags & QUOTE_OMIT_OUTER) != 0 || style == QUOTE_SHELL || style == QUOTE_C_MAYBE;
    const bool drop_nuls = (flags & QUOTE_DROP_NULS) != 0;
    const bool break_trigraphs = (flags & QUOTE_BREAK_TRIGRAPHS) != 0;
    switch (style) {
    case QUOTE_LITERAL:
        return {.drop_nuls = drop_nuls};
    case QUOTE_SHELL:
    case QUOTE_SHELL_ALWAYS:
        return {.open = "'",
                .close = "'",
                .for_shell = true,
                .omit_outer = omit,
                .drop_nuls = drop_nuls};
    case QUOTE_C:
    case QUOTE_C_MAYBE:
        return {.open = "\"",
                .close = "\"",
                .backslashes = true,
                .omit_outer = omit,
                .break_trigraphs = break_trigraphs};
    case QUOTE_ESCAPE:
        return {.backslashes = true};
    case QUOTE_LOCALE:
    case QUOTE_CLOCALE:
        open = locale_quote_mark("`", style);
        close = locale_quote_mark("'", style);
        [[fallthrough]];
    case QUOTE_CUSTOM:
        assert(open != nullptr && close != nullptr);
        return {.open = open, .close = close, .backslashes = true, .omit_outer = omit};
    }
    abort();
}

// In an encoding with shift states, this runs on until the initial state is back.
character decode_character(std::string_view text) {
    mbstate_t state{};
    size_t size = 0;
    bool printable = true;
    do {
        wchar_t wide = 0;
        const size_t step = mb_to_wide(&wide, text.data() + size, text.size() - size, &state);
        if (step == MB_INCOMPLETE) {
            return {head(text, std::min(text.find('\0', size), text.size())), false};
        }
        if (step == MB_INVALID || step == 0) {
            printable = printable && step == 0;
            break;
        }
        printable = printable && iswprint(static_cast<wint_t>(wide)) != 0;
        size += step;
    } while (mbsinit(&state) == 0);
    return {head(text, std::max<size_t>(size, 1)), printable};
}

character first_character(std::string_view text) {
    const auto byte = static_cast<unsigned char>(text.front());
    // Unlike the rest of visible ASCII, '@' is not promised to be itself in every encoding.
    if (byte >= ' ' && byte <= '~' && byte != '@') {
        return {head(text, 1), true};
    }
    return MB_CUR_MAX == 1 ? character{head(text, 1), isprint(byte) != 0} : decode_character(text);
}

// A shell that does not know the encoding acts on a special byte even inside a character.
bool shell_needs_marks(std::string_view text) {
    return text.empty() || is_one_of(text.front(), SHELL_SPECIAL_FIRST) ||
           (text.size() == 1 && is_one_of(text.front(), SHELL_SPECIAL_ALONE)) ||
           text.find_first_of(SHELL_SPECIAL) != std::string_view::npos;
}

bool in_escape_set(const quote_rules& rules, char byte) {
    const unsigned code = static_cast<unsigned char>(byte);
    return rules.escape_set != nullptr && (rules.backslashes || rules.omit_outer) &&
           ((*rules.escape_set)[code / QUOTE_SET_WORD_BITS] >> code % QUOTE_SET_WORD_BITS & 1U) !=
               0;
}

void put(quote_pass& pass, char byte) {
    if (pass.length < pass.buffer.size()) {
        pass.buffer[pass.length] = byte;
    }
    ++pass.length;
}

void put(quote_pass& pass, std::string_view bytes) {
    for (const char byte : bytes) {
        put(pass, byte);
    }
}

// Writes something that can be read back only between quote marks.
void put_escape(quote_pass& pass, std::string_view escape = "\\") {
    pass.needs_marks = pass.rules.omit_outer;
    put(pass, escape);
}

void put_octal(quote_pass& pass, char byte) {
    put_escape(pass);
    for (const int shift : {6, 3, 0}) {
        put(pass, static_cast<char>('0' + (static_cast<unsigned char>(byte) >> shift & 7)));
    }
}

// Writes the next byte if it has a spelling of its own in the styles with backslashes.
bool put_named_escape(quote_pass& pass) {
    const char byte = pass.rest.front();
    if (const size_t control = NAMED_CONTROLS.find(byte); control != std::string_view::npos) {
        put_escape(pass);
        put(pass, CONTROL_NAMES[control]);
    } else if (byte == '\0') {
        const bool before_digit = pass.rest.size() > 1 && is_one_of(pass.rest[1], "0123456789");
        put_escape(pass, before_digit ? "\\000" : "\\0");
    } else if (byte == '\\' && !pass.rules.omit_outer) {
        put_escape(pass, "\\\\");
    } else if (byte == '\\' && !pass.rules.close.empty()) {
        // Where no marks stand, a reader knows that nothing is escaped.
        put(pass, byte);
    } else {
        return false;
    }
    return true;
}

bool starts_with_trigraph(std::string_view text) {
    return text.size() > 2 && text.starts_with("??") && is_one_of(text[2], TRIGRAPH_ENDS);
}

void put_character(quote_pass& pass, character next, bool starts_close_mark) {
    if (pass.rules.backslashes && !next.printable) {
        for (const char byte : next.bytes) {
            put_octal(pass, byte);
        }
        return;
    }
    if (starts_close_mark || (next.bytes.size() == 1 && in_escape_set(pass.rules, next.bytes[0]))) {
        put_escape(pass);
    }
    // An unfinished character may have taken an apostrophe for one of its later bytes.
    for (const char byte : next.bytes) {
        if (pass.rules.for_shell && byte == '\'') {
            put_escape(pass, "'\\'");
        }
        put(pass, byte);
    }
}

// Quotes the start of the remaining text, and returns the number of bytes that it took.
size_t put_next(quote_pass& pass) {
    const quote_rules& rules = pass.rules;
    const bool at_close_mark =
        rules.backslashes && !rules.close.empty() && pass.rest.starts_with(rules.close);
    pass.needs_marks = at_close_mark && rules.omit_outer;
    if ((rules.drop_nuls && pass.rest.front() == '\0') ||
        (rules.backslashes && put_named_escape(pass))) {
        return 1;
    }
    if (rules.break_trigraphs && starts_with_trigraph(pass.rest)) {
        put_escape(pass, "?\"\"?");
        return 2;
    }
    const character next = first_character(pass.rest);
    put_character(pass, next, at_close_mark);
    return next.bytes.size();
}

void put_text(quote_pass& pass) {
    while (!pass.rest.empty() && !pass.needs_marks) {
        pass.rest.remove_prefix(put_next(pass));
    }
}

bool put_without_marks(quote_pass& pass) {
    if (pass.rules.for_shell && shell_needs_marks(pass.rest)) {
        return false;
    }
    put_text(pass);
    // To a shell, a word whose bytes were all dropped would be no word.
    return !pass.needs_marks && !(pass.rules.for_shell && pass.length == 0);
}

size_t finish(const quote_pass& pass) {
    if (pass.length < pass.buffer.size()) {
        pass.buffer[pass.length] = '\0';
    }
    return pass.length;
}

} // namespace

size_t quote_into_buffer(char* buffer, size_t size, const char* text, size_t length,
                         quote_style style, int flags, const quote_escape_set* escape_set,
                         const char* open_quote, const char* close_quote) {
    const saved_errno kept;
    quote_pass pass{
        .rules = rules_for(style, flags, open_quote, close_quote),
        .buffer = {buffer, size},
        .rest = {text, length == QUOTE_UNTIL_NUL ? strlen(text) : length},
    };
    pass.rules.escape_set = escape_set;
    if (pass.rules.omit_outer) {
        if (quote_pass bare = pass; put_without_marks(bare)) {
            return finish(bare);
        }
        // The marks protect the bytes of the escape set.
        pass.rules.omit_outer = false;
        pass.rules.escape_set = nullptr;
    }
    put(pass, pass.rules.open);
    put_text(pass);
    put(pass, pass.rules.close);
    return finish(pass);
}

const char* locale_quote_mark(const char* msgid, quote_style style) {
    if (const char* const translation = gettext(msgid); translation != msgid) {
        return translation;
    }
    const char* const charset = locale_charset_name();
    for (const auto& marks : CURLY_MARKS) {
        if (strcasecmp(charset, marks.charset) == 0) {
            return *msgid == '`' ? marks.open : marks.close;
        }
    }
    return style == QUOTE_CLOCALE ? "\"" : "'";
}

size_t mb_to_wide(wchar_t* wide, const char* bytes, size_t length, mbstate_t* state) {
    if (bytes == nullptr) {
        return mbrtowc(nullptr, "", 1, state);
    }
    return length == 0 ? MB_INCOMPLETE : mbrtowc(wide, bytes, length, state);
}
