// install's four forms: directories, one file under a new name, and files into a directory that is
// named either last or by -t.
#pragma once

#include "src/install_options.h"

// Tries every operand of a checked command line, reporting each failure. Returns the exit status.
[[nodiscard]] int install_operands(command_line& command);
