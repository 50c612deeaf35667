// The way from the kernel to a normal run level: the sysinit entries, then single user if that is
// the default, then the boot entries, then the default level.
#pragma once

// The level that the boot arguments ask for, or 0.
extern char default_level_arg;

// Not 0 once the boot entries have had their turn.
extern int boot_done;

// Whether a process runs that holds up the next step. That of a boot entry does not.
[[nodiscard]] bool is_busy();

// Takes the next step, for which nothing may be busy. Where there is none to take, or none yet,
// it waits for requests instead.
void advance_boot();
