// The environment that init hands on: its own, the INIT_ variables that requests have set, and
// for a child the variables that describe the machine's state.
#pragma once

#include <span>

#include "lib/guards.h"

// Carries out a request's strings, each ended by a NUL and the last followed by an empty one:
// NAME=VALUE sets, NAME removes. Names that do not begin with "INIT_" are ignored, and so is a
// seventeenth variable.
void change_init_variables(std::span<const char> strings);

// A new array of new strings, ended by a null pointer. A name may occur twice; the first counts.
[[nodiscard]] char** build_environment(bool for_child);
void free_environment(char** environment);

using unique_environment = owned<char*, free_environment>;
