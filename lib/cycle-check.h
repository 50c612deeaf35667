// Notices, in constant memory, that a descent through directories goes round in a circle. The probe
// remembers one directory and replaces it after ever longer stretches, so it may take a few rounds.
#pragma once

#include <cstdint>

#include <sys/stat.h>

struct cycle_probe {
    uint64_t inode;
    uint64_t device;
    uint64_t counter; // Directories tested so far.
    int magic;        // Tells a probe that was reset from stray memory.
};

void cycle_check_reset(cycle_probe& probe);

// To be called for each directory as it is entered. True when the descent has been there before.
[[nodiscard]] bool cycle_check(cycle_probe& probe, const struct stat& directory);

// To be called on climbing from `directory` to `parent`, so that to meet the directory again by
// another way is not taken for a cycle.
void cycle_check_climb(cycle_probe& probe, const struct stat& directory, const struct stat& parent);
