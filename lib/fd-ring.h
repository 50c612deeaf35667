// A stack of the four most recent descriptors: a fifth pushes the oldest out. The ring only stores
// numbers; it closes nothing.
#pragma once

#include <array>
#include <cstdint>

constexpr uint32_t FD_RING_SLOTS = 4;

struct fd_ring {
    std::array<int, FD_RING_SLOTS> data;
    int default_value; // What an unused slot holds.
    uint32_t front;    // The slot of the newest value.
    uint32_t back;     // The slot of the oldest.
    bool empty;
};

void fd_ring_init(fd_ring& ring, int default_value);

[[nodiscard]] bool fd_ring_is_empty(const fd_ring& ring);

// Returns the value that had to make room, or the default while there was room.
[[nodiscard]] int fd_ring_push(fd_ring& ring, int value);

// Takes out the newest value. The ring must not be empty.
[[nodiscard]] int fd_ring_pop(fd_ring& ring);
