#include "init/default_level.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string_view>
#include <tuple>

#include <fcntl.h>

#include "init/console.h"
#include "init/entry_table.h"
#include "init/event_log.h"
#include "init/run_level.h"

namespace {

constexpr std::string_view VALID_DEFAULTS = "0123456789S";
constexpr std::string_view PROMPT = "\nEnter runlevel: ";
constexpr size_t ANSWER_SIZE = 8;

std::optional<char> level_named_by(const inittab_entry& entry) {
    const std::string_view levels = entry.levels.data();
    if (levels.empty()) {
        return std::nullopt;
    }
    const auto code = [](char level) { return static_cast<unsigned char>(level); };
    const char level = upper_case(std::ranges::max(levels, {}, code));
    if (!is_among(level, VALID_DEFAULTS)) {
        log_event(TO_BOTH, "Initdefault level '%c' is invalid", level);
        return std::nullopt;
    }
    return level;
}

std::optional<char> level_from_table() {
    for (const inittab_entry& entry : entries_of(entry_list)) {
        if (entry.action == ACTION_INITDEFAULT) {
            return level_named_by(entry);
        }
    }
    return std::nullopt;
}

// A typed control-D reads as an end of file too, but then the terminal is still there.
bool console_is_gone(int console, ssize_t read_result) {
    return read_result < 0 ? errno != EINTR : read_result == 0 && isatty(console) == 0;
}

char level_from_operator() {
    reset_console_modes();
    const unique_fd console = open_console(O_RDWR | O_NOCTTY);
    while (console) {
        std::ignore = write(console.get(), PROMPT.data(), PROMPT.size());
        std::array<char, ANSWER_SIZE> answer{};
        if (console_is_gone(console.get(), read(console.get(), answer.data(), answer.size()))) {
            break;
        }
        const char level = upper_case(answer[0]);
        if (is_among(level, VALID_DEFAULTS) && (answer[1] == '\n' || answer[1] == '\r')) {
            return level;
        }
    }
    return LEVEL_SINGLE_USER;
}

} // namespace

char choose_default_level() {
    const std::optional<char> level = level_from_table();
    return level ? *level : level_from_operator();
}
