// The handlers for `atexit` that keep a program from reporting success when its output was lost.
// After a failure they say so, where they still can, and end the process with failure_status.
#pragma once

// Closes standard output and standard error.
void close_stdout_at_exit();

// Closes standard input as well, first giving back what was read ahead of a seekable file.
void close_std_streams();

// Names for the streams in those messages. The caller keeps them alive.
void stdin_name_set(const char* name);
void stdout_name_set(const char* name);

// Whether output that was lost because its reader had gone is no failure.
void stdout_ignore_epipe_set(bool ignore);
