#include "lib/fd-ring.h"

#include <cassert>
#include <utility>

namespace {

uint32_t slot_after(uint32_t slot) {
    return (slot + 1) % FD_RING_SLOTS;
}

uint32_t slot_before(uint32_t slot) {
    return (slot + FD_RING_SLOTS - 1) % FD_RING_SLOTS;
}

} // namespace

void fd_ring_init(fd_ring& ring, int default_value) {
    ring = {.default_value = default_value, .empty = true};
    ring.data.fill(default_value);
}

bool fd_ring_is_empty(const fd_ring& ring) {
    return ring.empty;
}

int fd_ring_push(fd_ring& ring, int value) {
    if (!ring.empty) {
        ring.front = slot_after(ring.front);
        if (ring.front == ring.back) {
            ring.back = slot_after(ring.back);
        }
    }
    ring.empty = false;
    return std::exchange(ring.data[ring.front], value);
}

int fd_ring_pop(fd_ring& ring) {
    assert(!ring.empty);
    const int value = std::exchange(ring.data[ring.front], ring.default_value);
    if (ring.front == ring.back) {
        ring.empty = true;
    } else {
        ring.front = slot_before(ring.front);
    }
    return value;
}
