// Reads and writes that are not put off by a signal, nor by a kernel that rejects a huge count.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t TRANSFER_FAILED = SIZE_MAX;

// One transfer, which may be short. Returns its count (0 at the end of the file), or
// TRANSFER_FAILED with errno.
[[nodiscard]] size_t read_retry(int fd, void* buffer, size_t count);
[[nodiscard]] size_t write_retry(int fd, const void* buffer, size_t count);

// As many transfers as `count` takes. When the result is less, errno says why: it is 0 at the end
// of the file, and ENOSPC after a write that wrote nothing.
[[nodiscard]] size_t read_fully(int fd, void* buffer, size_t count);
[[nodiscard]] size_t write_fully(int fd, const void* buffer, size_t count);
