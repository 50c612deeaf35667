// File modes as users write them ("755", "u+rwx,go=u-w") and as they read them ("-rwxr-xr-x").
#pragma once

#include <array>
#include <cstdint>

#include <sys/stat.h>

enum mode_edit_kind : uint8_t {
    MODE_EDIT_END,
    MODE_EDIT_PLAIN,
    MODE_EDIT_COND_X, // Adds the execute bits for a directory, or where one is already set.
    MODE_EDIT_COPY,   // `perm_bits` selects the class whose present bits go to every class.
};

// One operator with its operand. A compiled mode is an array of them, ended by MODE_EDIT_END.
struct mode_edit {
    char op_char; // '=', '+' or '-'.
    mode_edit_kind kind;
    mode_t who_mask; // The classes that were named; 0 for none, which lets the umask decide.
    mode_t perm_bits;
    mode_t touched_bits; // A directory keeps those of its set-id bits that are not among these.
};

// Compiles a mode into new memory that the caller frees. Null when the text is not a valid mode.
[[nodiscard]] mode_edit* mode_parse(const char* text);

// The same for the mode of an existing file. Null, with errno, when that cannot be examined.
[[nodiscard]] mode_edit* mode_from_reference(const char* name);

// The bits within 07777 that the edits make of `old_mode`. `changed_bits`, unless null, receives
// the bits that they could have changed.
[[nodiscard]] mode_t mode_apply(mode_t old_mode, bool is_directory, mode_t umask_value,
                                const mode_edit* edits, mode_t* changed_bits);

// The file's type, nine permission letters, a blank and a NUL.
using mode_letters = std::array<char, 12>;

void mode_to_letters(mode_t mode, mode_letters& letters);
void stat_mode_to_letters(const struct stat& status, mode_letters& letters);
