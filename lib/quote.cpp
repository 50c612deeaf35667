/*
 * Serves quoted text for messages from numbered slots, and edits the option sets that control the
 * quoting. The short routines reduce step by step to quote_into_slot, which finds the slot, has
 * quote_buffer call the engine, and replaces the slot's buffer when the result does not fit.
 * quote_alloc_len takes the same path into memory that the caller owns. The slots and
 * default_quote_options are global state without a lock, and a call on a slot overwrites the text
 * it held.
 */
#include "lib/quote.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>

#include "lib/alloc.h"
#include "lib/guards.h"

quote_options default_quote_options{};

namespace {

// Constant, so a change to default_quote_options leaves the quote_msg family alone.
constexpr quote_options message_quote_options{.style = QUOTE_LOCALE};

// An unused slot is {0, nullptr}. A result needs at least 1 byte, for its NUL, so the first use of
// such a slot allocates.
struct quote_slot {
    size_t size;
    char* buffer;
};

// Slot 0 starts in static memory, so that most messages need no allocation.
char static_quote_buffer[256];
constexpr quote_slot UNGROWN_SLOT{sizeof static_quote_buffer, static_quote_buffer};
quote_slot static_quote_slot = UNGROWN_SLOT;

quote_slot* quote_slot_vector = &static_quote_slot;
size_t quote_slot_count = 1;

void free_slot_buffer(const quote_slot& slot) {
    if (slot.buffer != static_quote_buffer) {
        free(slot.buffer);
    }
}

// Slot 0 begins in a static object, which realloc must not be given, so the first growth allocates
// afresh and copies that slot over. Asking for slot 2 at first makes 3 slots and empties 1 and 2.
// References to slots go stale here, but the buffers stay put, so text returned earlier remains
// valid.
void grow_slot_vector(size_t count) {
    const bool was_static = quote_slot_vector == &static_quote_slot;
    quote_slot_vector = static_cast<quote_slot*>(
        realloc_array_or_die(was_static ? nullptr : quote_slot_vector, count, sizeof(quote_slot)));
    if (was_static) {
        quote_slot_vector[0] = static_quote_slot;
    }
    std::fill(quote_slot_vector + quote_slot_count, quote_slot_vector + count, quote_slot{});
    quote_slot_count = count;
}

quote_slot& numbered_slot(int slot) {
    assert(slot >= 0);
    const auto index = static_cast<size_t>(slot);
    if (index >= quote_slot_count) {
        grow_slot_vector(index + 1);
    }
    return quote_slot_vector[index];
}

// Options is deduced as const or not, so one body serves readers and setters. A setter that is
// given null thus changes the defaults for the whole program.
template <typename Options>
Options& or_default(Options* options) {
    return options != nullptr ? *options : default_quote_options;
}

quote_options dropping_nuls(quote_options options) {
    options.flags |= QUOTE_DROP_NULS;
    return options;
}

} // namespace

size_t quote_buffer(char* buffer, size_t size, const char* text, size_t length,
                    const quote_options* options) {
    // These bind by position and must follow the order of the fields in quote_options.
    const auto& [style, flags, escape_set, open, close] = or_default(options);
    return quote_into_buffer(buffer, size, text, length, style, flags, &escape_set, open, close);
}

const char* quote_into_slot(int slot, const char* text, size_t length,
                            const quote_options& options) {
    const saved_errno kept;
    const quote_options used = dropping_nuls(options);
    quote_slot& result = numbered_slot(slot);
    // The text must not lie in this same slot, because the first attempt already overwrites the
    // buffer. A quoted length of 255 needs 256 bytes and fits the static buffer, while 256 needs
    // 257 and moves the slot to the heap, where a second attempt writes it all again.
    const size_t needed = quote_buffer(result.buffer, result.size, text, length, &used) + 1;
    if (needed > result.size) {
        free_slot_buffer(std::exchange(result, {needed, alloc_chars_or_die(needed)}));
        quote_buffer(result.buffer, result.size, text, length, &used);
    }
    return result.buffer;
}

void quote_slots_free() {
    const saved_errno kept;
    std::ranges::for_each(std::span{quote_slot_vector, quote_slot_count}, free_slot_buffer);
    if (quote_slot_vector != &static_quote_slot) {
        free(quote_slot_vector);
    }
    // The static slot may still hold a heap pointer that was freed above, so it is set back before
    // it serves as slot 0 again.
    static_quote_slot = UNGROWN_SLOT;
    quote_slot_vector = &static_quote_slot;
    quote_slot_count = 1;
}

char* quote_alloc_len(const char* text, size_t length, size_t* quoted_length,
                      const quote_options* options) {
    // Without a returned length, the caller would take a NUL inside the result for its end, so
    // NULs are dropped then.
    const quote_options used =
        quoted_length != nullptr ? or_default(options) : dropping_nuls(or_default(options));
    const size_t size = quote_buffer(nullptr, 0, text, length, &used) + 1;
    char* const quoted = alloc_chars_or_die(size);
    quote_buffer(quoted, size, text, length, &used);
    if (quoted_length != nullptr) {
        *quoted_length = size - 1;
    }
    return quoted;
}

char* quote_alloc(const char* text, size_t length, const quote_options* options) {
    return quote_alloc_len(text, length, nullptr, options);
}

quote_options quote_options_for_style(quote_style style) {
    assert(style != QUOTE_CUSTOM);
    return {.style = style};
}

quote_options* quote_options_clone(const quote_options* options) {
    return static_cast<quote_options*>(memdup_or_die(&or_default(options), sizeof(quote_options)));
}

quote_style quote_options_get_style(const quote_options* options) {
    return or_default(options).style;
}

void quote_options_set_style(quote_options* options, quote_style style) {
    or_default(options).style = style;
}

int quote_options_toggle_char(quote_options* options, char byte, int on) {
    const unsigned code = static_cast<unsigned char>(byte);
    // The cast keeps bytes above 127 from giving a negative index. ':' is 58, so it is bit 26 of
    // word 1.
    uint32_t& word = or_default(options).escape_set[code / QUOTE_SET_WORD_BITS];
    const uint32_t bit = 1U << code % QUOTE_SET_WORD_BITS;
    const bool was_on = (word & bit) != 0;
    word = (on & 1) != 0 ? word | bit : word & ~bit;
    return was_on ? 1 : 0;
}

int quote_options_set_flags(quote_options* options, int flags) {
    return std::exchange(or_default(options).flags, flags);
}

void quote_options_set_custom(quote_options* options, const char* open, const char* close) {
    assert(open != nullptr && close != nullptr);
    quote_options& changed = or_default(options);
    changed.style = QUOTE_CUSTOM;
    changed.open_quote = open;
    changed.close_quote = close;
}

const char* quote_msg(const char* text) {
    return quote_msg_n(0, text);
}

const char* quote_msg_mem(const char* text, size_t length) {
    return quote_msg_n_mem(0, text, length);
}

const char* quote_msg_n(int slot, const char* text) {
    return quote_msg_n_mem(slot, text, QUOTE_UNTIL_NUL);
}

const char* quote_msg_n_mem(int slot, const char* text, size_t length) {
    return quote_into_slot(slot, text, length, message_quote_options);
}

const char* quote_for_colon_message(const char* text) {
    return quote_escaping_char(text, ':');
}

const char* quote_for_colon_message_mem(const char* text, size_t length) {
    return quote_escaping_char_mem(text, length, ':');
}

const char* quote_escaping_char(const char* text, char byte) {
    return quote_escaping_char_mem(text, QUOTE_UNTIL_NUL, byte);
}

// Works on a copy, so the defaults keep their own escape set. The style decides what the extra
// byte does: with ':', the text a:b stays as it is in QUOTE_LITERAL, becomes a\:b in QUOTE_ESCAPE,
// and gets apostrophes around it in QUOTE_SHELL.
const char* quote_escaping_char_mem(const char* text, size_t length, char byte) {
    quote_options options = default_quote_options;
    quote_options_toggle_char(&options, byte, 1);
    return quote_into_slot(0, text, length, options);
}

const char* quote_default(const char* text) {
    return quote_default_n(0, text);
}

const char* quote_default_mem(const char* text, size_t length) {
    return quote_default_n_mem(0, text, length);
}

const char* quote_default_n(int slot, const char* text) {
    return quote_default_n_mem(slot, text, QUOTE_UNTIL_NUL);
}

const char* quote_default_n_mem(int slot, const char* text, size_t length) {
    return quote_into_slot(slot, text, length, default_quote_options);
}

const char* quote_custom(const char* open, const char* close, const char* text) {
    return quote_custom_n(0, open, close, text);
}

const char* quote_custom_mem(const char* open, const char* close, const char* text, size_t length) {
    return quote_custom_n_mem(0, open, close, text, length);
}

const char* quote_custom_n(int slot, const char* open, const char* close, const char* text) {
    return quote_custom_n_mem(slot, open, close, text, QUOTE_UNTIL_NUL);
}

// The options live only for this call, so the marks need not outlive it. Flags come from the
// defaults: with QUOTE_OMIT_OUTER set there, the marks appear only where the text needs them.
const char* quote_custom_n_mem(int slot, const char* open, const char* close, const char* text,
                               size_t length) {
    quote_options options = default_quote_options;
    quote_options_set_custom(&options, open, close);
    return quote_into_slot(slot, text, length, options);
}

const char* quote_style0(quote_style style, const char* text) {
    return quote_style_n(0, style, text);
}

const char* quote_style0_mem(quote_style style, const char* text, size_t length) {
    return quote_style_n_mem(0, style, text, length);
}

const char* quote_style_n(int slot, quote_style style, const char* text) {
    return quote_style_n_mem(slot, style, text, QUOTE_UNTIL_NUL);
}

// Starts from fresh options, so the flags and escape set of default_quote_options have no effect
// here.
const char* quote_style_n_mem(int slot, quote_style style, const char* text, size_t length) {
    return quote_into_slot(slot, text, length, quote_options_for_style(style));
}
