// The help text of test. No word asks for it, since "--help" is a condition like any other string,
// but the program carries it all the same.
#pragma once

// With status 0 prints the help; with any other, only a line on standard error that points to it.
[[noreturn, gnu::used, gnu::retain]] void print_help_and_exit(int status);
