// The two ends of a process's life in the table: the scan that starts it, and its retirement.
#pragma once

// Starts, in the order of the table, what the run level needs and is not running. The scan ends
// at an entry whose process has to be waited for.
void start_due_entries();

// Records the end of each process that has been reaped, and frees its entry for the next start.
void retire_exited_entries();
