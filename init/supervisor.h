// The life of process 1: its preparation, then the loop in which all of its work is done.
#pragma once

// This image has taken over the state of an earlier one, and the machine is already up.
extern bool reloaded;

// The boot arguments ask for the single-user login before anything else.
extern bool emergency_shell;

[[noreturn]] void supervise();
