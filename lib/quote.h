// Turns any bytes into printable, unambiguous text for a message.
//
// Most routines return text in a numbered slot, by default slot 0. The text belongs to this module
// and lasts until that slot is used again, so a message with two operands takes slots 0 and 1. A
// negative slot aborts. The _mem forms take a length, which may be QUOTE_UNTIL_NUL. Every routine
// keeps errno, and ends the program when memory is exhausted.
#pragma once

#include <array>
#include <cstddef>

#include "lib/quote-engine.h"

// In the locale's style: the form for nearly every operand of a message.
[[nodiscard]] const char* quote_msg(const char* text);
[[nodiscard]] const char* quote_msg_mem(const char* text, size_t length);
[[nodiscard]] const char* quote_msg_n(int slot, const char* text);
[[nodiscard]] const char* quote_msg_n_mem(int slot, const char* text, size_t length);

// With the default options and ':' escaped: the form for the name that opens a "%s: %s" message.
[[nodiscard]] const char* quote_for_colon_message(const char* text);
[[nodiscard]] const char* quote_for_colon_message_mem(const char* text, size_t length);

// With the default options and one more byte escaped.
[[nodiscard]] const char* quote_escaping_char(const char* text, char byte);
[[nodiscard]] const char* quote_escaping_char_mem(const char* text, size_t length, char byte);

// With the default options.
[[nodiscard]] const char* quote_default(const char* text);
[[nodiscard]] const char* quote_default_mem(const char* text, size_t length);
[[nodiscard]] const char* quote_default_n(int slot, const char* text);
[[nodiscard]] const char* quote_default_n_mem(int slot, const char* text, size_t length);

// With the default options and the given marks.
[[nodiscard]] const char* quote_custom(const char* open, const char* close, const char* text);
[[nodiscard]] const char* quote_custom_mem(const char* open, const char* close, const char* text,
                                           size_t length);
[[nodiscard]] const char* quote_custom_n(int slot, const char* open, const char* close,
                                         const char* text);
[[nodiscard]] const char* quote_custom_n_mem(int slot, const char* open, const char* close,
                                             const char* text, size_t length);

// In a style, which must not be QUOTE_CUSTOM.
[[nodiscard]] const char* quote_style0(quote_style style, const char* text);
[[nodiscard]] const char* quote_style0_mem(quote_style style, const char* text, size_t length);
[[nodiscard]] const char* quote_style_n(int slot, quote_style style, const char* text);
[[nodiscard]] const char* quote_style_n_mem(int slot, quote_style style, const char* text,
                                            size_t length);

// Gives back the memory of all slots.
void quote_slots_free();

struct quote_options {
    quote_style style;
    int flags;
    quote_escape_set escape_set;
    const char* open_quote; // The marks of QUOTE_CUSTOM, which the caller keeps alive.
    const char* close_quote;
};

// What a null pointer to options stands for in the routines below. It starts as the literal style.
extern quote_options default_quote_options;

// Aborts on QUOTE_CUSTOM.
[[nodiscard]] quote_options quote_options_for_style(quote_style style);

// A copy in new memory that the caller frees.
[[nodiscard]] quote_options* quote_options_clone(const quote_options* options);

[[nodiscard]] quote_style quote_options_get_style(const quote_options* options);
void quote_options_set_style(quote_options* options, quote_style style);

// Both return the previous setting. Only the lowest bit of `on` counts.
int quote_options_toggle_char(quote_options* options, char byte, int on);
int quote_options_set_flags(quote_options* options, int flags);

// Aborts on a null mark.
void quote_options_set_custom(quote_options* options, const char* open, const char* close);

// The result is a string, so QUOTE_DROP_NULS is implied.
[[nodiscard]] const char* quote_into_slot(int slot, const char* text, size_t length,
                                          const quote_options& options);

// Into the caller's buffer, in the manner of quote_into_buffer.
size_t quote_buffer(char* buffer, size_t size, const char* text, size_t length,
                    const quote_options* options);

// Into new memory that the caller frees. QUOTE_DROP_NULS is implied unless the length is asked for.
[[nodiscard]] char* quote_alloc(const char* text, size_t length, const quote_options* options);
[[nodiscard]] char* quote_alloc_len(const char* text, size_t length, size_t* quoted_length,
                                    const quote_options* options);

// The styles that have a name, as a table for lib/keyword.h.
inline constexpr std::array<const char*, 9> quote_style_names{
    "literal", "shell", "shell-always", "c", "c-maybe", "escape", "locale", "clocale", nullptr,
};
inline constexpr std::array quote_style_values{
    QUOTE_LITERAL, QUOTE_SHELL,  QUOTE_SHELL_ALWAYS, QUOTE_C,
    QUOTE_C_MAYBE, QUOTE_ESCAPE, QUOTE_LOCALE,       QUOTE_CLOCALE,
};
