// The run level: a digit, single user, or one of the two stages of the boot.
#pragma once

#include <string_view>

constexpr char LEVEL_SYSINIT = '#';
constexpr char LEVEL_BOOT = '*';
constexpr char LEVEL_SINGLE_USER = 'S';
// Stands for the level before the first one.
constexpr char LEVEL_NONE = 'N';

// The levels that come before normal operation.
constexpr std::string_view EARLY_LEVELS = "#*sS";
// The levels that take the machine down, and want a usable console whatever ran on it before.
constexpr std::string_view SHUTDOWN_LEVELS = "016";

// Decides which entries are due.
inline char run_level = LEVEL_SINGLE_USER;

// The last recorded change of level, as children see it. The stages of the boot do not count.
inline char level_now = LEVEL_SINGLE_USER;
inline char level_before = LEVEL_NONE;

[[nodiscard]] constexpr bool is_among(char level, std::string_view levels) {
    return levels.find(level) != std::string_view::npos;
}

[[nodiscard]] constexpr char upper_case(char level) {
    return level >= 'a' && level <= 'z' ? static_cast<char>(level - 'a' + 'A') : level;
}
