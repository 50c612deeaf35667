// Moves an existing destination aside, and back again when its replacement fails.
#pragma once

#include "src/copy_job.h"

// Makes the backup, where the options ask for one. One of the two routines below must follow before
// the job ends; should a fatal error end the program first, the backup is put back.
[[nodiscard]] stage_result back_up_destination(copy_job& job);

// Both do nothing for a job without a backup.
void keep_backup(copy_job& job);
void put_backup_back(copy_job& job);
