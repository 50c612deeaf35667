#include "init/environment.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "init/console.h"
#include "init/memory.h"
#include "init/run_level.h"
#include "init/version.h"

namespace {

constexpr std::string_view SETTABLE_PREFIX = "INIT_";
constexpr size_t CHILD_VARIABLE_COUNT = 5;
constexpr size_t MAX_CHILD_VARIABLE_LENGTH = 31;

// Each slot owns its NAME=VALUE, or is null.
std::array<char*, 16> init_variables{};

std::string_view name_of(std::string_view variable) {
    return variable.substr(0, variable.find('='));
}

void remove_variable(const char* variable) {
    const std::string_view name = name_of(variable);
    for (char*& slot : init_variables) {
        if (slot != nullptr && name_of(slot) == name) {
            free(std::exchange(slot, nullptr));
        }
    }
    // A re-execution turns the variables into our own environment, which would hide any new value.
    const unique_malloc<char> terminated_name{dup_string(variable)};
    terminated_name.get()[name.size()] = '\0';
    unsetenv(terminated_name.get());
}

void change_variable(const char* variable) {
    remove_variable(variable);
    char** const slot = std::ranges::find(init_variables, nullptr);
    if (strchr(variable, '=') != nullptr && slot != init_variables.end()) {
        *slot = dup_string(variable);
    }
}

std::span<char*> own_environment() {
    size_t count = 0;
    while (environ != nullptr && environ[count] != nullptr) {
        ++count;
    }
    return {environ, count};
}

char* child_variable(std::string_view prefix, std::string_view value) {
    std::array<char, MAX_CHILD_VARIABLE_LENGTH + 1> text{};
    const size_t length = prefix.copy(text.data(), MAX_CHILD_VARIABLE_LENGTH);
    value.copy(&text[length], MAX_CHILD_VARIABLE_LENGTH - length);
    return dup_string(text.data());
}

std::array<char*, CHILD_VARIABLE_COUNT> child_variables() {
    return {
        dup_string("SHELL=/bin/sh"),
        child_variable("RUNLEVEL=", {&level_now, 1}),
        child_variable("PREVLEVEL=", {&level_before, 1}),
        child_variable("CONSOLE=", console_path),
        dup_string(INIT_VERSION_VARIABLE),
    };
}

} // namespace

void change_init_variables(std::span<const char> strings) {
    std::string_view rest{strings.data(), strings.size()};
    for (size_t end = 0; (end = rest.find('\0')) != std::string_view::npos && end > 0;) {
        if (rest.starts_with(SETTABLE_PREFIX)) {
            change_variable(rest.data());
        }
        rest.remove_prefix(end + 1);
    }
}

char** build_environment(bool for_child) {
    const std::span<char*> own = own_environment();
    const size_t capacity = own.size() + init_variables.size() + CHILD_VARIABLE_COUNT + 1;
    char** const environment = static_cast<char**>(alloc_zeroed(capacity * sizeof(char*)));

    char** next = std::ranges::transform(own, environment, dup_string).out;
    for (const char* variable : init_variables) {
        if (variable != nullptr) {
            *next++ = dup_string(variable);
        }
    }
    if (for_child) {
        std::ranges::copy(child_variables(), next);
    }
    return environment;
}

void free_environment(char** environment) {
    for (char** variable = environment; *variable != nullptr; ++variable) {
        free(*variable);
    }
    free(environment);
}
