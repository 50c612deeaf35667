#include "init/process_title.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "init/run_level.h"

namespace {

constexpr size_t TITLE_SIZE = 256;

char* title_area = nullptr;
size_t title_length = 0;

} // namespace

void claim_title_area(std::span<char* const> arguments) {
    // The kernel lays the arguments out in one block, each behind the NUL of the one before.
    title_area = arguments.front();
    title_length = 0;
    for (const char* argument : arguments) {
        title_length += strlen(argument) + 1;
    }
}

int set_process_title(const char* format, ...) {
    std::array<char, TITLE_SIZE> title{};
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(title.data(), title.size(), format, arguments);
    va_end(arguments);

    if (title_length > 1) {
        memset(title_area, '\0', title_length);
        std::string_view{title.data()}.copy(title_area, title_length - 1);
    }
    return length;
}

void show_level_in_title() {
    set_process_title("init [%c]", run_level);
}
