// Lists the parts of a file that hold data, batch by batch, from the kernel's extent map.
#pragma once

#include <cstdint>
#include <span>

#include <sys/types.h>

#include "lib/guards.h"

struct extent_entry {
    off_t logical;
    uint64_t length;
    uint32_t flags; // The kernel's FIEMAP_EXTENT_ bits.
};

struct extent_scan_state {
    int fd;
    off_t next_offset;
    uint32_t fiemap_flags;
    uint32_t ei_count;
    bool first_scan_failed; // The file system has no map to offer.
    bool reached_last_extent;
    unique_malloc<extent_entry> extents;
};

void extent_scan_start(int fd, extent_scan_state& scan);

// Replaces the batch by the next one. Entries rise and never overlap, but may lie beyond the file's
// size. False with reached_last_extent when the file has no extent at all, otherwise with errno.
[[nodiscard]] bool extent_scan_read(extent_scan_state& scan);

[[nodiscard]] inline std::span<extent_entry> extent_scan_batch(const extent_scan_state& scan) {
    return {scan.extents.get(), scan.ei_count};
}
