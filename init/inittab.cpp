#include "init/inittab.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <tuple>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#include "init/event_log.h"
#include "init/run_level.h"
#include "lib/guards.h"

namespace {

constexpr const char* INITTAB_PATH = "/etc/inittab";
constexpr std::string_view SINGLE_USER_FALLBACK = "~~:S:wait:/sbin/sulogin\n";

// The one id that any number of entries may have.
constexpr std::string_view SHARED_ID = "~~";

constexpr size_t MAX_LINE_LENGTH = 255;
constexpr size_t MAX_ID_LENGTH = 4;
constexpr size_t MAX_ACTION_LENGTH = 32;

// One line of the file without its indentation, as far as it fits, and with its newline.
struct physical_line {
    std::array<char, MAX_LINE_LENGTH + 2> text;
    bool too_long;
};

struct line_fields {
    std::string_view id, levels, action, process;
    bool has_process;
};

struct table_in_progress {
    inittab_entry* new_entry_list;
    int line_number;
};

// Consumes the whole line however long it is, so that no tail can pass for a line of its own.
bool read_line(FILE* file, physical_line& line) {
    line = {};
    size_t length = 0;
    size_t kept = 0;
    int next = 0;
    while ((next = getc(file)) != EOF && next != '\n') {
        const bool indentation = kept == 0 && (next == ' ' || next == '\t');
        if (!indentation && kept < MAX_LINE_LENGTH) {
            line.text[kept++] = static_cast<char>(next);
        }
        line.too_long = line.too_long || ++length > MAX_LINE_LENGTH;
    }
    if (next == '\n') {
        line.text[kept] = '\n';
    }
    return next == '\n' || length > 0;
}

// Moves the text up to the next colon into `field`, and returns whether there was a colon.
bool take_field(std::string_view& rest, std::string_view& field) {
    field = rest.substr(0, rest.find(':'));
    const bool more = field.size() < rest.size();
    rest.remove_prefix(field.size() + (more ? 1 : 0));
    return more;
}

line_fields split_line(std::string_view text) {
    line_fields fields{};
    fields.has_process = take_field(text, fields.id) && take_field(text, fields.levels) &&
                         take_field(text, fields.action);
    fields.process = text.substr(0, text.find('\n'));
    return fields;
}

// Null for a sound line. A line with several faults is blamed for the first of them in this list.
const char* fault_of(const line_fields& fields, bool too_long) {
    const struct {
        bool applies;
        const char* message;
    } faults[] = {
        {fields.action.size() > MAX_ACTION_LENGTH, "action field too long"},
        {fields.process.size() > MAX_PROCESS_LENGTH, "process field too long (max 127 characters)"},
        {fields.levels.size() > MAX_LEVELS_LENGTH, "rlevel field too long (max 11 characters)"},
        {fields.id.size() > MAX_ID_LENGTH, "id field too long (max 4 characters)"},
        {fields.action.empty(), "missing action field"},
        {!fields.has_process, "missing process field"},
        {fields.id.empty(), "missing id field"},
        {too_long, "line too long (max 255 characters)"},
    };
    for (const auto& [applies, message] : faults) {
        if (applies) {
            return message;
        }
    }
    return nullptr;
}

const action_keyword_row* find_action(std::string_view word) {
    for (const action_keyword_row& row : action_keywords) {
        if (std::ranges::equal(word, std::string_view{row.keyword}, {}, upper_case, upper_case)) {
            return &row;
        }
    }
    return nullptr;
}

bool is_taken(const table_in_progress& table, std::string_view id) {
    return id != SHARED_ID &&
           std::ranges::any_of(entries_of(table.new_entry_list),
                               [id](const inittab_entry& entry) { return id == entry.id.data(); });
}

std::string_view effective_levels(std::string_view given, const action_keyword_row& action) {
    if (action.code == ACTION_SYSINIT) {
        return "#";
    }
    if (action.code == ACTION_BOOT || action.code == ACTION_BOOTWAIT) {
        return "*";
    }
    // As a default, "every level" would mean the highest. None at all leaves it to the operator.
    if (!given.empty() || action.code == ACTION_INITDEFAULT) {
        return given;
    }
    return action.arming == ARMED_BY_POWER_EVENT ? "S0123456789" : "0123456789";
}

inittab_entry& entry_from(const line_fields& fields, const action_keyword_row& action) {
    inittab_entry& entry = make_entry();
    entry.action = action.code;
    fields.id.copy(entry.id.data(), MAX_ID_LENGTH);
    fields.process.copy(entry.process.data(), MAX_PROCESS_LENGTH);
    effective_levels(fields.levels, action).copy(entry.levels.data(), MAX_LEVELS_LENGTH);
    std::ranges::replace(entry.levels, 's', LEVEL_SINGLE_USER);
    if (action.arming != ARMED_BY_LEVEL) {
        entry.entry_flags = ENTRY_EXECUTED;
    }
    return entry;
}

// Entries for power events go to the front, where no waiting entry of a level can hold them back.
void insert(table_in_progress& table, inittab_entry& entry) {
    const auto is_urgent = [](const inittab_entry& candidate) {
        return action_of(candidate).arming == ARMED_BY_POWER_EVENT;
    };
    const bool goes_last = !is_urgent(entry);
    inittab_entry** link = &table.new_entry_list;
    while (*link != nullptr && (goes_last || is_urgent(**link))) {
        link = &(*link)->next_entry;
    }
    entry.next_entry = std::exchange(*link, &entry);
}

int printed_length(std::string_view field) {
    return static_cast<int>(field.size());
}

void add_line(table_in_progress& table, std::string_view text, bool too_long) {
    const int number = ++table.line_number;
    if (text.starts_with('#') || (text == "\n" && !too_long)) {
        return;
    }
    const line_fields fields = split_line(text);
    const action_keyword_row* const action = find_action(fields.action);
    if (const char* const fault = fault_of(fields, too_long)) {
        log_event(TO_BOTH, "%s[%d]: %s", INITTAB_PATH, number, fault);
    } else if (action == nullptr) {
        log_event(TO_BOTH, "%s[%d]: %.*s: unknown action field", INITTAB_PATH, number,
                  printed_length(fields.action), fields.action.data());
    } else if (is_taken(table, fields.id)) {
        log_event(TO_BOTH, "%s[%d]: duplicate ID field \"%.*s\"", INITTAB_PATH, number,
                  printed_length(fields.id), fields.id.data());
    } else {
        insert(table, entry_from(fields, *action));
    }
}

// A FIFO would hold the opening up until somebody writes it, and a device may never end.
owned<FILE, fclose> open_inittab() {
    unique_fd file{open(INITTAB_PATH, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    struct stat status {};
    if (!file || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return nullptr;
    }
    owned<FILE, fclose> stream{fdopen(file.get(), "r")};
    if (stream) {
        std::ignore = file.release();
    }
    return stream;
}

bool serves_single_user(const inittab_entry& entry) {
    return lists_level(entry, LEVEL_SINGLE_USER);
}

} // namespace

inittab_entry* read_inittab() {
    table_in_progress table{};
    if (const owned<FILE, fclose> file = open_inittab()) {
        for (physical_line line{}; read_line(file.get(), line);) {
            add_line(table, line.text.data(), line.too_long);
        }
    } else {
        log_event(TO_BOTH, "No inittab file found");
    }
    if (std::ranges::none_of(entries_of(table.new_entry_list), serves_single_user)) {
        add_line(table, SINGLE_USER_FALLBACK, false);
    }
    return table.new_entry_list;
}
