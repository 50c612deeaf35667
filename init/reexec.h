// Process 1 cannot end, so it takes a new program by executing it in place. The state goes across
// through a pipe, and the running processes stay its children.
#pragma once

// The file that is executed.
extern const char* self_path;

// Does nothing outside the levels S and 0 to 6. Returns from an attempt only when it has failed,
// which it has then said; the old image can go on as before.
void reexec_if_allowed();
