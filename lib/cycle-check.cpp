#include "lib/cycle-check.h"

#include <bit>
#include <cassert>

namespace {

constexpr int PROBE_MAGIC = 9827862;

// Spells the number out, so that the report shows it.
void check_was_reset(const cycle_probe* state) {
    assert(state->magic == 9827862);
}

bool remembers(const cycle_probe& probe, const struct stat& directory) {
    return probe.inode == directory.st_ino && probe.device == directory.st_dev;
}

void remember(cycle_probe& probe, const struct stat& directory) {
    probe.inode = directory.st_ino;
    probe.device = directory.st_dev;
}

} // namespace

void cycle_check_reset(cycle_probe& probe) {
    probe = {.magic = PROBE_MAGIC};
}

bool cycle_check(cycle_probe& probe, const struct stat& directory) {
    check_was_reset(&probe);
    if (probe.counter != 0 && remembers(probe, directory)) {
        return true;
    }
    ++probe.counter;
    if (std::has_single_bit(probe.counter)) {
        remember(probe, directory);
    }
    // No real tree has more directories than the counter can count.
    return probe.counter == 0;
}

void cycle_check_climb(cycle_probe& probe, const struct stat& directory,
                       const struct stat& parent) {
    assert(probe.counter != 0);
    if (remembers(probe, directory)) {
        remember(probe, parent);
    }
}
