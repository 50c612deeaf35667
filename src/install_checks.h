// Decides whether install's command line makes sense, and works out what its arguments mean.
#pragma once

#include "src/install_options.h"

// Completes the settings and the copy options, and moves a last operand that names the target
// directory into `target_dir`. The first fault that it finds ends the program with status 1.
void check_command_line(command_line& command);
