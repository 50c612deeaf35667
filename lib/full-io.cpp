/*
 * Wraps read and write in two layers that share their loops through templates. The inner one
 * repeats a single system call until it succeeds or fails for good. The outer one adds up such
 * transfers until the count is met, and on an early stop returns what was moved so far.
 */
#include "lib/full-io.h"

#include <cerrno>

#include <unistd.h>

namespace {

// The largest multiple of 8192 that fits a signed 32-bit count.
constexpr size_t SAFE_COUNT = INT32_MAX / 8192 * 8192;

template <auto Transfer, typename Buffer>
size_t transfer_once(int fd, Buffer* buffer, size_t count) {
    for (;;) {
        const ssize_t result = Transfer(fd, buffer, count);
        if (result >= 0) {
            return static_cast<size_t>(result);
        }
        // The count is cut at most once: from then on it equals SAFE_COUNT, so another EINVAL is
        // reported as a failure.
        if (errno == EINVAL && count > SAFE_COUNT) {
            count = SAFE_COUNT;
        } else if (errno != EINTR) {
            return TRANSFER_FAILED;
        }
    }
}

template <auto Transfer, typename Byte>
size_t transfer_all(int fd, Byte* buffer, size_t count, int error_when_stalled) {
    size_t total = 0;
    while (total < count) {
        const size_t result = Transfer(fd, buffer + total, count - total);
        if (result == TRANSFER_FAILED) {
            break;
        }
        if (result == 0) {
            // No progress was made, so trying again might never end.
            errno = error_when_stalled;
            break;
        }
        total += result;
    }
    return total;
}

} // namespace

size_t read_retry(int fd, void* buffer, size_t count) {
    return transfer_once<read>(fd, buffer, count);
}

size_t write_retry(int fd, const void* buffer, size_t count) {
    return transfer_once<write>(fd, buffer, count);
}

size_t read_fully(int fd, void* buffer, size_t count) {
    return transfer_all<read_retry>(fd, static_cast<char*>(buffer), count, 0);
}

size_t write_fully(int fd, const void* buffer, size_t count) {
    return transfer_all<write_retry>(fd, static_cast<const char*>(buffer), count, ENOSPC);
}
