// The system console. Process 1 holds it open only while it uses it, and never as its controlling
// terminal.
#pragma once

#include "lib/guards.h"

constexpr const char* NULL_DEVICE = "/dev/null";
constexpr const char* VIRTUAL_CONSOLE = "/dev/tty0";

// The device in use. Never null, never freed.
extern const char* console_path;

// Chooses the first that opens of $CONSOLE, /dev/console and /dev/tty0, or else /dev/null.
void pick_console_device();

// Tries a few times, and never waits for a serial line's carrier. Sets errno when it gives up.
[[nodiscard]] unique_fd open_console(int flags);

// Drops what the console does not take at once: a stopped terminal must not stop process 1.
void write_to_console(const char* text);

// Puts the terminal into plain line mode, keeping the speed and framing of its line, and discards
// what is queued in both directions.
void reset_console_modes();

// Lets go of whatever is on descriptors 0 to 2.
void close_standard_descriptors();
