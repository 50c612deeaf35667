/*
 * Compiles the text of a mode into a list of edits, applies such a list to a mode, and spells a
 * mode in letters. A number or the mode of a reference file becomes a single '=' edit, and
 * symbolic text one edit for each operator, so one loop in mode_apply handles them all. The
 * reading helpers share the cursor `text` by reference: they move it past what they accept, and
 * their callers judge the letter where it stopped.
 */
#include "lib/mode-string.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "lib/alloc.h"
#include "lib/file-status.h"
#include "lib/guards.h"

namespace {

constexpr mode_t ALL_BITS = ALLPERMS;

// A number of up to this many digits clears no set-id bit of a directory.
constexpr ptrdiff_t SHORT_OCTAL_DIGITS = 4;

struct lettered_bits {
    char letter;
    mode_t bits;
};

// The special bits belong to the masks, so "u+s" reaches S_ISUID but not S_ISGID, and "o+t" sets
// the sticky bit while "u+t" changes nothing.
constexpr lettered_bits CLASSES[] = {
    {'u', S_ISUID | S_IRWXU}, {'g', S_ISGID | S_IRWXG}, {'o', S_ISVTX | S_IRWXO}, {'a', ALL_BITS}};

constexpr lettered_bits COPY_SOURCES[] = {{'u', S_IRWXU}, {'g', S_IRWXG}, {'o', S_IRWXO}};

constexpr lettered_bits PERMISSIONS[] = {
    {'r', READ_BITS}, {'w', WRITE_BITS},  {'x', EXECUTE_BITS},
    {'X', 0},         {'s', SET_ID_BITS}, {'t', S_ISVTX},
};

constexpr lettered_bits FILE_TYPES[] = {
    {'-', S_IFREG}, {'d', S_IFDIR}, {'b', S_IFBLK},  {'c', S_IFCHR},
    {'l', S_IFLNK}, {'p', S_IFIFO}, {'s', S_IFSOCK},
};

// The special bit of each class shares the place of its execute bit.
constexpr struct {
    mode_t permissions;
    mode_t special;
    std::string_view special_letters; // Without and with the execute bit.
} CLASS_COLUMNS[] = {{S_IRWXU, S_ISUID, "Ss"}, {S_IRWXG, S_ISGID, "Ss"}, {S_IRWXO, S_ISVTX, "Tt"}};

bool is_operator(char letter) {
    return letter == '=' || letter == '+' || letter == '-';
}

bool is_octal_digit(char letter) {
    return letter >= '0' && letter <= '7';
}

// Consumes the next letter if the table has it.
std::optional<mode_t> read_letter(const char*& text, std::span<const lettered_bits> table) {
    const auto row = std::ranges::find(table, *text, &lettered_bits::letter);
    if (row == table.end()) {
        return std::nullopt;
    }
    ++text;
    return row->bits;
}

mode_t read_letters(const char*& text, std::span<const lettered_bits> table) {
    mode_t all = 0;
    // An empty optional ends the loop, not a zero: 'X' yields 0 bits and reading goes on.
    while (const std::optional<mode_t> bits = read_letter(text, table)) {
        all |= *bits;
    }
    return all;
}

std::optional<mode_t> read_octal(const char*& text) {
    mode_t value = 0;
    for (; is_octal_digit(*text); ++text) {
        value = value * 8 + static_cast<mode_t>(*text - '0');
        // Checked after each digit, so the value cannot wrap however long the number is. "0000755"
        // passes, while "10000" fails at its last digit.
        if (value > ALL_BITS) {
            return std::nullopt;
        }
    }
    return value;
}

mode_edit* single_assignment(mode_t bits, mode_t touched_bits) {
    // The empty second element has kind 0, which is MODE_EDIT_END. Naming all classes keeps the
    // umask out of it.
    const mode_edit edits[] = {{'=', MODE_EDIT_PLAIN, ALL_BITS, bits, touched_bits}, {}};
    return static_cast<mode_edit*>(memdup_or_die(edits, sizeof edits));
}

mode_edit* parse_octal(const char* text) {
    const char* const start = text;
    const std::optional<mode_t> value = read_octal(text);
    if (!value || *text != '\0') {
        return nullptr;
    }
    const bool is_short = text - start <= SHORT_OCTAL_DIGITS;
    // Leading zeros count as digits. On a directory with 02755, "755" leaves S_ISGID untouched and
    // gives 02755, while "00755" touches all bits and gives 0755.
    return single_assignment(*value, is_short ? (ALL_BITS & ~SET_ID_BITS) | *value : ALL_BITS);
}

// A number stands for all classes, and ends its clause.
bool read_octal_operand(const char*& text, mode_edit& edit) {
    const std::optional<mode_t> value = read_octal(text);
    if (!value || edit.who_mask != 0 || (*text != ',' && *text != '\0')) {
        return false;
    }
    // All bits count as touched here, so "=755" also clears the set-id bits of a directory, which
    // a plain "755" keeps.
    edit = {edit.op_char, MODE_EDIT_PLAIN, ALL_BITS, *value, ALL_BITS};
    return true;
}

// Reads an operator and its operand.
bool read_action(const char*& text, mode_t who, mode_edit& edit) {
    edit = {.op_char = *text++, .who_mask = who};
    if (is_octal_digit(*text)) {
        return read_octal_operand(text, edit);
    }
    // One class letter is the whole operand: in "g=ur" the 'r' is left over, and read_clause
    // rejects it because it is no operator.
    if (const std::optional<mode_t> source = read_letter(text, COPY_SOURCES)) {
        edit.kind = MODE_EDIT_COPY;
        edit.perm_bits = *source;
    } else {
        const char* const letters = text;
        edit.perm_bits = read_letters(text, PERMISSIONS);
        edit.kind = std::find(letters, text, 'X') != text ? MODE_EDIT_COND_X : MODE_EDIT_PLAIN;
    }
    // "g-s" touches S_ISGID, so a directory loses that bit; "g=rx" does not, so a directory keeps
    // it.
    edit.touched_bits = who != 0 ? edit.perm_bits & who : edit.perm_bits;
    return true;
}

bool read_clause(const char*& text, mode_edit*& next_edit) {
    const mode_t who = read_letters(text, CLASSES);
    do {
        if (!is_operator(*text) || !read_action(text, who, *next_edit++)) {
            return false;
        }
    } while (*text != ',' && *text != '\0');
    return true;
}

mode_edit* parse_symbolic(const char* text) {
    // Each edit uses up one operator, so their number bounds the edits, even in text that proves
    // invalid. One more place is for the end mark.
    const auto actions = std::ranges::count_if(std::string_view{text}, is_operator);
    unique_malloc<mode_edit> edits{static_cast<mode_edit*>(
        alloc_array_or_die(static_cast<size_t>(actions) + 1, sizeof(mode_edit)))};
    mode_edit* next_edit = edits.get();
    do {
        if (!read_clause(text, next_edit)) {
            return nullptr;
        }
    } while (*text++ == ',');
    *next_edit = {.kind = MODE_EDIT_END};
    return edits.release();
}

// What the edit's operand stands for, in all classes, given the mode so far.
mode_t operand_bits(const mode_edit& edit, mode_t mode, bool is_directory) {
    if (edit.kind == MODE_EDIT_COPY) {
        // With 0640, "g=u" finds read and write among the owner's bits and yields 0666, of which
        // mode_apply keeps the group's 060.
        mode_t bits = 0;
        for (const mode_t permission : {READ_BITS, WRITE_BITS, EXECUTE_BITS}) {
            bits |= (mode & edit.perm_bits & permission) != 0 ? permission : 0;
        }
        return bits;
    }
    // `mode` already holds the work of the earlier edits: "a-x,a+X" gives a regular file no
    // execute bit.
    if (edit.kind == MODE_EDIT_COND_X && (is_directory || (mode & EXECUTE_BITS) != 0)) {
        return edit.perm_bits | EXECUTE_BITS;
    }
    return edit.perm_bits;
}

char type_letter(mode_t mode) {
    const auto* const type = std::ranges::find(FILE_TYPES, mode & S_IFMT, &lettered_bits::bits);
    return type != std::end(FILE_TYPES) ? type->letter : '?';
}

} // namespace

mode_edit* mode_parse(const char* text) {
    return is_octal_digit(*text) ? parse_octal(text) : parse_symbolic(text);
}

mode_edit* mode_from_reference(const char* name) {
    // stat follows a symbolic link. The file type in st_mode drops out in mode_apply, which masks
    // each value with the edit's reach.
    struct stat status {};
    return stat(name, &status) == 0 ? single_assignment(status.st_mode, ALL_BITS) : nullptr;
}

mode_t mode_apply(mode_t old_mode, bool is_directory, mode_t umask_value, const mode_edit* edits,
                  mode_t* changed_bits) {
    mode_t mode = old_mode & ALL_BITS;
    mode_t changed = 0;
    for (const mode_edit* edit = edits; edit->kind != MODE_EDIT_END; ++edit) {
        const bool names_classes = edit->who_mask != 0;
        const mode_t spared = is_directory ? SET_ID_BITS & ~edit->touched_bits : 0;
        const mode_t reach = (names_classes ? edit->who_mask : ALL_BITS) & ~spared;
        // Without a named class the umask holds bits back: with 022, "+w" turns 0444 into 0644.
        const mode_t value = operand_bits(*edit, mode, is_directory) & reach &
                             (names_classes ? ALL_BITS : ~umask_value);
        // '=' also clears what it reaches but does not set: "g=r" turns 0775 into 0745.
        const mode_t affected = edit->op_char == '=' ? reach : value;
        mode = (mode & ~affected) | (edit->op_char == '-' ? 0 : value);
        changed |= affected;
    }
    if (changed_bits != nullptr) {
        *changed_bits = changed;
    }
    return mode;
}

void mode_to_letters(mode_t mode, mode_letters& letters) {
    char* next = letters.data();
    *next++ = type_letter(mode);
    for (const auto& [permissions, special, special_letters] : CLASS_COLUMNS) {
        const mode_t granted = mode & permissions;
        // 04755 shows 's' in the owner's execute place, and 04644, which lacks that execute bit,
        // shows 'S'.
        const std::string_view execute_letters = (mode & special) != 0 ? special_letters : "-x";
        *next++ = (granted & READ_BITS) != 0 ? 'r' : '-';
        *next++ = (granted & WRITE_BITS) != 0 ? 'w' : '-';
        *next++ = execute_letters[(granted & EXECUTE_BITS) != 0 ? 1 : 0];
    }
    *next++ = ' ';
    *next = '\0';
}

void stat_mode_to_letters(const struct stat& status, mode_letters& letters) {
    mode_to_letters(status.st_mode, letters);
}
