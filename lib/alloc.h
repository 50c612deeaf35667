// Allocation that succeeds or ends the program with "memory exhausted" and failure_status. A size
// that overflows counts as exhaustion. The caller releases every result with `free`; errno is kept.
#pragma once

#include <cstddef>

[[noreturn]] void die_memory_exhausted();

// Null is possible only for a size of 0. The size of an element must not be 0.
[[nodiscard]] void* alloc_or_die(size_t size);
[[nodiscard]] void* alloc_array_or_die(size_t count, size_t element_size);
[[nodiscard]] char* alloc_chars_or_die(size_t count);
[[nodiscard]] void* alloc_zeroed_or_die(size_t size);
[[nodiscard]] void* calloc_or_die(size_t count, size_t element_size);

// A size of 0 frees the block and returns null.
[[nodiscard]] void* realloc_or_die(void* block, size_t size);
[[nodiscard]] void* realloc_array_or_die(void* block, size_t count, size_t element_size);

// Enlarges an array by half and stores its new count. A null array is made with `count` elements,
// or with a small first size when that is 0.
[[nodiscard]] void* grow_array_or_die(void* block, size_t& count, size_t element_size);
[[nodiscard]] void* grow_or_die(void* block, size_t& size);

[[nodiscard]] void* memdup_or_die(const void* bytes, size_t size);
[[nodiscard]] char* strdup_or_die(const char* text);
