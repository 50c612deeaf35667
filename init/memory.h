// Allocation for a process that may not die: while memory is short it complains, waits and tries
// again. No result is ever null, and the caller releases each with `free`.
#pragma once

#include <cstddef>

[[nodiscard]] void* alloc_zeroed(size_t size);
[[nodiscard]] char* dup_string(const char* text);
