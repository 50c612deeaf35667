// The quoting styles, and the one routine that carries them out. Messages use lib/quote.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cwchar>

enum quote_style : int {
    QUOTE_LITERAL,      // The bytes as they are.
    QUOTE_SHELL,        // Apostrophes where a shell needs them.
    QUOTE_SHELL_ALWAYS, // Apostrophes.
    QUOTE_C,            // Double quotes. This style and all below it use backslash escapes.
    QUOTE_C_MAYBE,      // Double quotes where something is escaped.
    QUOTE_ESCAPE,       // No marks.
    QUOTE_LOCALE,       // The locale's marks, else apostrophes.
    QUOTE_CLOCALE,      // The locale's marks, else double quotes.
    QUOTE_CUSTOM,       // The caller's marks.
};

// Flags.
constexpr int QUOTE_DROP_NULS = 1;       // In the styles without backslash escapes.
constexpr int QUOTE_OMIT_OUTER = 2;      // No marks, unless something in the text needs them.
constexpr int QUOTE_BREAK_TRIGRAPHS = 4; // In the C styles.

// In place of a length: the text ends at its first NUL.
constexpr size_t QUOTE_UNTIL_NUL = SIZE_MAX;

// Further bytes to escape. Byte c is bit c % 32 of word c / 32.
constexpr unsigned QUOTE_SET_WORD_BITS = 32;
using quote_escape_set = std::array<uint32_t, 8>;

// Returns the length of the whole quoted text and stores as much of it as fits, with a NUL only
// when that fits too; a null buffer of size 0 measures. `escape_set` may be null, and only
// QUOTE_CUSTOM reads the two marks. Aborts on an unknown style, and on a null mark that it needs.
size_t quote_into_buffer(char* buffer, size_t size, const char* text, size_t length,
                         quote_style style, int flags, const quote_escape_set* escape_set,
                         const char* open_quote, const char* close_quote);

// The locale's opening mark for the key "`", and its closing mark for the key "'".
[[nodiscard]] const char* locale_quote_mark(const char* msgid, quote_style style);

// The results of mb_to_wide that are not a count of bytes.
constexpr size_t MB_INVALID = SIZE_MAX;
constexpr size_t MB_INCOMPLETE = SIZE_MAX - 1;

// `mbrtowc`, except that null bytes reset the state, and no bytes at all are always incomplete.
size_t mb_to_wide(wchar_t* wide, const char* bytes, size_t length, mbstate_t* state);
