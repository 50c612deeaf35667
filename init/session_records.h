// The login accounting files: utmp holds the present, wtmp the history. A file that is missing or
// not writable is passed over in silence.
#pragma once

#include "init/entry_table.h"

constexpr const char* UTMP_PATH = "/var/run/utmp";
constexpr const char* WTMP_PATH = "/var/log/wtmp";

// 0 while the file is owed the record of this boot, or of the current level. Early in the boot the
// files are rarely writable, so what is owed goes in before the next record that reaches the file.
extern int utmp_boot_written;
extern int wtmp_boot_written;
extern int utmp_level_written;
extern int wtmp_level_written;

// Creates utmp, or drops what the last boot left in it.
void empty_utmp();

// Writes one record to both files; none when `user` is null. `line` may be null. The record of a
// process that has ended takes its line from the utmp record with the same id.
void record_session_event(const char* user, const char* id, pid_t pid, short type,
                          const char* line);

void record_boot();

// Also sets level_now and level_before.
void record_level_change(char level, char previous);

// Writes the boot and level records that are still owed, or that an emptied utmp has lost.
void restore_missing_records();

// These write nothing for an entry that asks not to be recorded.
void record_process_start(const inittab_entry& entry, pid_t pid);
void record_process_end(const inittab_entry& entry, pid_t pid);
