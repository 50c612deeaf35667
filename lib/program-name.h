// The name under which a program speaks, and the status with which the library ends it.
#pragma once

// Points into the argument vector. Null until program_name_set has run.
extern const char* command_name;

// The exit status of every fatal error that the library raises itself. It starts as 1.
extern int failure_status;

// Takes the name for all messages, those of `error` included, from the first argument. The name
// keeps its directories, unless it runs from a build tree's ".libs". Aborts on null.
void program_name_set(char* argv0);
