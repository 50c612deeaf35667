// The title that process listings show for process 1. It is written over the program's arguments.
#pragma once

#include <span>

// Gives the strings of `arguments` up to the title. They must not be read after the next title.
void claim_title_area(std::span<char* const> arguments);

// A title that is longer than the arguments were is cut. Returns the length of the whole title.
[[gnu::format(printf, 1, 2)]] int set_process_title(const char* format, ...);

// The usual title: "init [3]" in run level 3.
void show_level_in_title();
