// What install says about itself.
#pragma once

// With status 0 prints the help; with any other, only a line on standard error that points to it.
[[noreturn]] void print_help_and_exit(int status);

[[noreturn]] void print_version_and_exit();
