#include "lib/alloc.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <error.h>
#include <libintl.h>

#include "lib/guards.h"
#include "lib/program-name.h"

namespace {

constexpr size_t FIRST_GROWTH_BYTES = 64;

// From this size on, growing by half would overflow.
constexpr size_t GROWTH_LIMIT_BYTES = SIZE_MAX / 3 * 2;

size_t array_bytes(size_t count, size_t element_size) {
    if (count > SIZE_MAX / element_size) {
        die_memory_exhausted();
    }
    return count * element_size;
}

} // namespace

void die_memory_exhausted() {
    error(failure_status, 0, "%s", gettext("memory exhausted"));
    abort();
}

void* alloc_or_die(size_t size) {
    const saved_errno kept;
    void* const block = malloc(size);
    if (block == nullptr && size != 0) {
        die_memory_exhausted();
    }
    return block;
}

void* alloc_array_or_die(size_t count, size_t element_size) {
    return alloc_or_die(array_bytes(count, element_size));
}

char* alloc_chars_or_die(size_t count) {
    return static_cast<char*>(alloc_or_die(count));
}

void* alloc_zeroed_or_die(size_t size) {
    void* const block = alloc_or_die(size);
    return size == 0 ? block : memset(block, 0, size);
}

void* calloc_or_die(size_t count, size_t element_size) {
    const saved_errno kept;
    void* const block = calloc(count, element_size);
    if (block == nullptr) {
        die_memory_exhausted();
    }
    return block;
}

void* realloc_or_die(void* block, size_t size) {
    const saved_errno kept;
    if (size == 0 && block != nullptr) {
        free(block);
        return nullptr;
    }
    void* const moved = realloc(block, size);
    if (moved == nullptr && size != 0) {
        die_memory_exhausted();
    }
    return moved;
}

void* realloc_array_or_die(void* block, size_t count, size_t element_size) {
    return realloc_or_die(block, array_bytes(count, element_size));
}

void* grow_array_or_die(void* block, size_t& count, size_t element_size) {
    if (block != nullptr) {
        if (count >= GROWTH_LIMIT_BYTES / element_size) {
            die_memory_exhausted();
        }
        count += count / 2 + 1;
    } else if (count == 0) {
        count = std::max<size_t>(FIRST_GROWTH_BYTES / element_size, 1);
    }
    return realloc_array_or_die(block, count, element_size);
}

void* grow_or_die(void* block, size_t& size) {
    return grow_array_or_die(block, size, 1);
}

void* memdup_or_die(const void* bytes, size_t size) {
    void* const block = alloc_or_die(size);
    return size == 0 ? block : memcpy(block, bytes, size);
}

char* strdup_or_die(const char* text) {
    return static_cast<char*>(memdup_or_die(text, strlen(text) + 1));
}
