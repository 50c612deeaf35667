// The working directory: its name, and leaving it in order to come back.
#pragma once

#include "lib/guards.h"

// The name, which the caller frees, or null with errno. Exhausted memory ends the program.
[[nodiscard]] char* getcwd_or_die();

// A directory to come back to: by descriptor, or by name when it could not be opened.
struct saved_cwd {
    unique_fd desc;
    unique_malloc<char> name;
};

// Each returns 0, or -1 with errno.
[[nodiscard]] int cwd_save(saved_cwd& saved);
[[nodiscard]] int cwd_restore(const saved_cwd& saved);

// Lets go of the directory before the record's own end.
void cwd_release(saved_cwd& saved);

// Report the failure and end the program with failure_status.
[[noreturn]] void die_cannot_save_cwd(int error_number);
[[noreturn]] void die_cannot_restore_cwd(int error_number);
