#include "init/saved_state.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <span>
#include <tuple>

#include "init/boot_steps.h"
#include "init/entry_table.h"
#include "init/run_level.h"
#include "init/session_records.h"
#include "init/signals.h"
#include "init/table_replacement.h"
#include "init/version.h"
#include "lib/guards.h"
#include "lib/package.h"

namespace {

enum state_key {
    KEY_END_OF_STREAM = -1,
    KEY_UNKNOWN = 0,
    KEY_VERSION = 1,
    KEY_END = 2,
    KEY_ENTRY = 3,
    KEY_END_OF_ENTRY = 4,
    KEY_LEVELS = 5,
    KEY_FLAG = 6,
    KEY_ACTION = 7,
    KEY_COMMAND = 8,
    KEY_PID = 9,
    KEY_EXIT_STATUS = 10,
    KEY_RUN_LEVEL = -2,
    KEY_LEVEL_NOW = -3,
    KEY_LEVEL_BEFORE = -4,
    KEY_PENDING_SIGNALS = -5,
    KEY_WTMP_BOOT = -6,
    KEY_UTMP_BOOT = -7,
    KEY_GRACE_SECONDS = -8,
    KEY_BOOT_DONE = -9,
    KEY_WTMP_LEVEL = -16,
    KEY_UTMP_LEVEL = -17,
};

struct state_key_row {
    std::string_view key;
    state_key code;
};

constexpr state_key_row state_keys[] = {
    {"VER", KEY_VERSION},       {"END", KEY_END},
    {"REC", KEY_ENTRY},         {"EOR", KEY_END_OF_ENTRY},
    {"LEV", KEY_LEVELS},        {"FL ", KEY_FLAG},
    {"AC ", KEY_ACTION},        {"CMD", KEY_COMMAND},
    {"PID", KEY_PID},           {"EXS", KEY_EXIT_STATUS},
    {"-RL", KEY_RUN_LEVEL},     {"-TL", KEY_LEVEL_NOW},
    {"-PL", KEY_LEVEL_BEFORE},  {"-SI", KEY_PENDING_SIGNALS},
    {"-WR", KEY_WTMP_BOOT},     {"-WU", KEY_UTMP_BOOT},
    {"-ST", KEY_GRACE_SECONDS}, {"-DB", KEY_BOOT_DONE},
    {"-LW", KEY_WTMP_LEVEL},    {"-LU", KEY_UTMP_LEVEL},
};

template <typename Value>
struct setting {
    state_key code;
    Value* variable;
};

constexpr setting<char> LEVEL_SETTINGS[] = {
    {KEY_RUN_LEVEL, &run_level},
    {KEY_LEVEL_NOW, &level_now},
    {KEY_LEVEL_BEFORE, &level_before},
};

constexpr setting<int> NUMBER_SETTINGS[] = {
    {KEY_WTMP_BOOT, &wtmp_boot_written},         {KEY_UTMP_BOOT, &utmp_boot_written},
    {KEY_WTMP_LEVEL, &wtmp_level_written},       {KEY_UTMP_LEVEL, &utmp_level_written},
    {KEY_GRACE_SECONDS, &sleep_seconds_setting}, {KEY_BOOT_DONE, &boot_done},
};

struct flag_name_row {
    const char* name;
    entry_flag mask;
};

constexpr flag_name_row flag_names[] = {
    {"RU", ENTRY_RUNNING},
    {"DE", ENTRY_ON_DEMAND},
    {"XD", ENTRY_EXECUTED},
    {"WT", ENTRY_WAITING},
};

constexpr size_t KEY_LENGTH = 3;

// Room for a number, a flag's name or an action's keyword.
using short_text = std::array<char, 32>;

void write_entry(FILE* stream, const inittab_entry& entry) {
    fprintf(stream, "REC%s\nLEV%s\n", entry.id.data(), entry.levels.data());
    for (const auto& [name, mask] : flag_names) {
        if (has_flag(entry, mask)) {
            fprintf(stream, "FL %s\n", name);
        }
    }
    fprintf(stream, "PID%d\nEXS%u\n", entry.pid, static_cast<unsigned>(entry.exit_status));
    fprintf(stream, "AC %s\nCMD%s\nEOR\n", action_of(entry).keyword, entry.process.data());
}

state_key read_state_key(FILE* stream) {
    std::array<char, KEY_LENGTH> text{};
    if (fread(text.data(), text.size(), 1, stream) != 1) {
        return KEY_END_OF_STREAM;
    }
    const std::string_view key{text.data(), text.size()};
    const auto* const row = std::ranges::find(state_keys, key, &state_key_row::key);
    return row != std::end(state_keys) ? row->code : KEY_UNKNOWN;
}

// Reads the rest of the line and keeps what fits. Returns whether that was all, newline included.
bool read_state_text(std::span<char> buffer, FILE* stream) {
    size_t length = 0;
    bool fits = true;
    int next = 0;
    while ((next = getc(stream)) != EOF && next != '\n') {
        fits = length + 1 < buffer.size();
        if (fits) {
            buffer[length++] = static_cast<char>(next);
        }
    }
    buffer[length] = '\0';
    return fits && next == '\n';
}

// False at the end of the stream.
bool skip_state_line(FILE* stream) {
    int next = 0;
    while ((next = getc(stream)) != EOF && next != '\n') {
    }
    return next == '\n';
}

// A value takes its whole line and the white space behind it, so that a damaged one cannot throw
// the next key out of step.
short_text read_value(FILE* stream) {
    short_text text{};
    read_state_text(text, stream);
    int next = 0;
    while (isspace(next = getc(stream)) != 0) {
    }
    ungetc(next, stream);
    return text;
}

// These two leave `value` as it is when the line holds none.
void read_level(FILE* stream, char& value) {
    if (const char level = read_value(stream).front(); level != '\0') {
        value = level;
    }
}

template <typename Number>
void read_number(FILE* stream, Number& value) {
    const short_text text = read_value(stream);
    std::from_chars(text.begin(), text.end(), value);
}

uint32_t read_unsigned(FILE* stream) {
    uint32_t value = 0;
    read_number(stream, value);
    return value;
}

unsigned read_flag(FILE* stream) {
    short_text text{};
    read_state_text(text, stream);
    for (const auto& [name, mask] : flag_names) {
        if (std::string_view{text.data()} == name) {
            return mask;
        }
    }
    return 0;
}

entry_action read_action(FILE* stream) {
    short_text text{};
    read_state_text(text, stream);
    for (const action_keyword_row& row : action_keywords) {
        if (std::string_view{text.data()} == row.keyword) {
            return row.code;
        }
    }
    return ACTION_OFF;
}

// Reads what follows the key that opens an entry, and returns whether the entry is whole.
bool read_entry(FILE* stream, inittab_entry& entry) {
    read_state_text(entry.id, stream);
    for (;;) {
        switch (read_state_key(stream)) {
        case KEY_LEVELS:
            read_state_text(entry.levels, stream);
            break;
        case KEY_COMMAND:
            read_state_text(entry.process, stream);
            break;
        case KEY_PID:
            read_number(stream, entry.pid);
            break;
        case KEY_EXIT_STATUS:
            entry.exit_status = static_cast<int>(read_unsigned(stream));
            break;
        case KEY_FLAG:
            entry.entry_flags |= read_flag(stream);
            break;
        case KEY_ACTION:
            entry.action = read_action(stream);
            break;
        case KEY_UNKNOWN:
            skip_state_line(stream);
            break;
        case KEY_END_OF_ENTRY:
            skip_state_line(stream);
            return true;
        default:
            return false;
        }
    }
}

// `tail` is the null link at the end of the table, and moves on with it.
bool append_entry(FILE* stream, inittab_entry**& tail) {
    unique_malloc<inittab_entry> entry{&make_entry()};
    if (!read_entry(stream, *entry)) {
        return false;
    }
    *tail = entry.release();
    tail = &(*tail)->next_entry;
    return true;
}

// Returns whether `key` belongs between entries.
bool read_setting(FILE* stream, state_key key) {
    for (const auto& [code, level] : LEVEL_SETTINGS) {
        if (code == key) {
            read_level(stream, *level);
            return true;
        }
    }
    for (const auto& [code, number] : NUMBER_SETTINGS) {
        if (code == key) {
            read_number(stream, *number);
            return true;
        }
    }
    if (key == KEY_PENDING_SIGNALS) {
        pending_signals = read_unsigned(stream);
        return true;
    }
    return key == KEY_UNKNOWN && skip_state_line(stream);
}

bool read_settings_and_entries(FILE* stream) {
    inittab_entry** tail = &entry_list;
    for (state_key key{}; (key = read_state_key(stream)) != KEY_END;) {
        if (!(key == KEY_ENTRY ? append_entry(stream, tail) : read_setting(stream, key))) {
            return false;
        }
    }
    skip_state_line(stream);
    return true;
}

} // namespace

void write_saved_state(FILE* stream) {
    fprintf(stream, "VER@(#) init %s %s %s\n", INIT_VERSION, INIT_RELEASE_DATE,
            PACKAGE_BUG_ADDRESS);
    fprintf(stream, "-RL%c\n-TL%c\n-PL%c\n", run_level, level_now, level_before);
    fprintf(stream, "-SI%u\n", pending_signals.load());
    fprintf(stream, "-WR%d\n-WU%d\n", wtmp_boot_written, utmp_boot_written);
    fprintf(stream, "-ST%d\n-DB%d\n", sleep_seconds_setting, boot_done);
    for (const inittab_entry& entry : entries_of(entry_list)) {
        write_entry(stream, entry);
    }
    fputs("END\n", stream);
}

bool take_state_signature() {
    pollfd state{.fd = STATE_DESCRIPTOR, .events = POLLIN};
    std::array<char, state_signature.size()> text{};
    return poll(&state, 1, 0) == 1 &&
           read(STATE_DESCRIPTOR, text.data(), text.size()) == std::ssize(text) &&
           std::ranges::equal(text, state_signature);
}

int load_saved_state() {
    owned<FILE, fclose> stream{fdopen(STATE_DESCRIPTOR, "r")};
    if (!stream || read_state_key(stream.get()) != KEY_VERSION) {
        // Whatever this is, it was not written by an init, and is not ours to close.
        std::ignore = stream.release();
        return -1;
    }
    skip_state_line(stream.get());
    return read_settings_and_entries(stream.get()) ? 0 : -1;
}
