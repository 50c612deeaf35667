// The lines that the help texts of all programs have in common.
#pragma once

// Tells the user, on standard error, how to ask for help.
void help_print_hint();

// Describes --help and --version on standard output.
void help_print_common_options();

// Ends a help text on standard output with where to read more. `program` is the name under which
// the package documents it, whatever it was started as.
void help_print_closing(const char* program);
