#include "src/copy_data.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <span>

#include <error.h>
#include <fcntl.h>
#include <libintl.h>
#include <unistd.h>

#include "lib/alloc.h"
#include "lib/descriptors.h"
#include "lib/full-io.h"
#include "lib/guards.h"
#include "lib/quote.h"
#include "src/extent-scan.h"

namespace {

using word = uintptr_t;

constexpr size_t SMALLEST_IO_SIZE = 128 * 1024;
constexpr size_t LARGEST_IO_SIZE = 512 * 1024 * 1024;
constexpr size_t LARGEST_ALLOCATION = 0x7ffffffc; // About the most that one `read` delivers.
constexpr size_t SIZE_WITHOUT_PREFERENCE = 8192;
constexpr off_t STAT_BLOCK_BYTES = 512;
constexpr uint64_t UNTIL_END_OF_FILE = UINT64_MAX;

struct data_copy {
    named_file source;
    named_file destination;
    std::span<char> buffer; // Followed by a spare word, for is_all_zeros.
    off_t position;         // The same in both files.
    bool ends_in_hole;      // The destination is shorter than `position`.
};

constexpr std::array<char, 1024> FEW_ZEROS{};
char* many_zeros = nullptr; // Kept for the life of the process.

std::span<const char> zero_block() {
    if (many_zeros == nullptr) {
        many_zeros = static_cast<char*>(calloc(SMALLEST_IO_SIZE, 1));
    }
    if (many_zeros == nullptr) {
        return FEW_ZEROS;
    }
    return {many_zeros, SMALLEST_IO_SIZE};
}

bool write_zero_bytes(int fd, off_t count) {
    const std::span<const char> zeros = zero_block();
    while (count > 0) {
        const off_t chunk = std::min<off_t>(count, std::ssize(zeros));
        const auto size = static_cast<size_t>(chunk);
        if (write_fully(fd, zeros.data(), size) != size) {
            return false;
        }
        count -= chunk;
    }
    return true;
}

word word_at(const char* bytes) {
    word value = 0;
    memcpy(&value, bytes, sizeof value);
    return value;
}

// A sentinel behind the data ends the scan, so that it needs no test of its bounds.
bool is_all_zeros(char* data, size_t count) {
    data[count] = 1;
    const char* next = data;
    while (word_at(next) == 0) {
        next += sizeof(word);
    }
    while (*next == 0) {
        ++next;
    }
    return next == data + count;
}

bool seek(named_file file, off_t offset, int whence) {
    if (lseek(file.fd, offset, whence) < 0) {
        error(0, errno, gettext("cannot lseek %s"), quote_msg(file.name));
        return false;
    }
    return true;
}

bool put_chunk(data_copy& copy, size_t count, bool make_holes) {
    copy.position += static_cast<off_t>(count);
    copy.ends_in_hole = make_holes && is_all_zeros(copy.buffer.data(), count);
    if (copy.ends_in_hole) {
        return seek(copy.destination, static_cast<off_t>(count), SEEK_CUR);
    }
    if (write_fully(copy.destination.fd, copy.buffer.data(), count) != count) {
        error(0, errno, gettext("error writing %s"), quote_msg(copy.destination.name));
        return false;
    }
    return true;
}

// Copies up to `max_n_read` bytes. With `make_holes`, a chunk of nothing but zeros is skipped over.
bool copy_data_sparse(data_copy& copy, uint64_t max_n_read, bool make_holes) {
    while (max_n_read > 0) {
        const auto wanted = static_cast<size_t>(std::min<uint64_t>(max_n_read, copy.buffer.size()));
        const size_t count = read_retry(copy.source.fd, copy.buffer.data(), wanted);
        if (count == TRANSFER_FAILED) {
            error(0, errno, gettext("error reading %s"), quote_msg(copy.source.name));
            return false;
        }
        if (count == 0) {
            break;
        }
        if (!put_chunk(copy, count, make_holes)) {
            return false;
        }
        max_n_read -= count;
    }
    return true;
}

bool extend_destination(const data_copy& copy, off_t size, bool by_hole) {
    if (copy.position == size && !copy.ends_in_hole) {
        return true;
    }
    const int fd = copy.destination.fd;
    if (by_hole ? ftruncate(fd, size) != 0 : !write_zero_bytes(fd, size - copy.position)) {
        error(0, errno, gettext("failed to extend %s"), quote_msg(copy.destination.name));
        return false;
    }
    return true;
}

bool copy_to_end_of_file(data_copy& copy, bool make_holes) {
    return copy_data_sparse(copy, UNTIL_END_OF_FILE, make_holes) &&
           extend_destination(copy, copy.position, true);
}

bool pass_hole(data_copy& copy, off_t end, sparse_policy policy) {
    const off_t length = end - copy.position;
    if (length == 0) {
        return true;
    }
    if (!seek(copy.source, end, SEEK_SET)) {
        return false;
    }
    copy.position = end;
    copy.ends_in_hole = policy != SPARSE_NEVER;
    if (copy.ends_in_hole) {
        return seek(copy.destination, end, SEEK_SET);
    }
    if (!write_zero_bytes(copy.destination.fd, length)) {
        error(0, errno, gettext("%s: write failed"), quote_msg(copy.destination.name));
        return false;
    }
    return true;
}

// Blocks may be reserved beyond the file's size; they are no part of it.
bool copy_batch(data_copy& copy, extent_scan_state& scan, off_t size, sparse_policy policy) {
    for (const extent_entry& extent : extent_scan_batch(scan)) {
        if (extent.logical >= size) {
            scan.reached_last_extent = true;
            break;
        }
        const uint64_t length =
            std::min(extent.length, static_cast<uint64_t>(size - extent.logical));
        if (!pass_hole(copy, extent.logical, policy) ||
            !copy_data_sparse(copy, length, policy == SPARSE_ALWAYS)) {
            return false;
        }
    }
    return true;
}

// False with `plain_copy_needed`, and with nothing done or reported, where there is no extent map.
bool copy_by_extents(data_copy& copy, off_t size, sparse_policy policy, bool& plain_copy_needed) {
    extent_scan_state scan{};
    extent_scan_start(copy.source.fd, scan);
    while (!scan.reached_last_extent && copy.position < size) {
        if (!extent_scan_read(scan) && !scan.reached_last_extent) {
            plain_copy_needed = scan.first_scan_failed;
            if (!plain_copy_needed) {
                error(0, errno, gettext("%s: failed to get extents info"),
                      quote_msg(copy.source.name));
            }
            return false;
        }
        if (!copy_batch(copy, scan, size, policy)) {
            return false;
        }
    }
    return extend_destination(copy, size, policy != SPARSE_NEVER);
}

size_t io_size(const struct stat& status) {
    const auto preferred = static_cast<size_t>(status.st_blksize);
    return preferred >= SMALLEST_IO_SIZE && preferred <= LARGEST_IO_SIZE ? preferred
                                                                         : SMALLEST_IO_SIZE;
}

// A multiple of what both files prefer, and no more of those than a small source needs.
size_t common_buffer_size(const struct stat& source, const struct stat& destination, size_t cap) {
    size_t size = io_size(destination);
    const size_t unit = buffer_size_lcm(io_size(source), size, cap);
    if (S_ISREG(source.st_mode) && source.st_size < static_cast<off_t>(size)) {
        size = static_cast<size_t>(source.st_size) + 1;
    }
    size = (size + unit - 1) / unit * unit;
    return size == 0 || size > cap ? unit : size;
}

bool looks_sparse(const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_blocks < status.st_size / STAT_BLOCK_BYTES;
}

} // namespace

bool copy_regular_data(named_file source, named_file destination, const struct stat& src_status,
                       const struct stat& dst_status, const copy_options& options) {
    const sparse_policy policy = options.sparse_mode;
    const bool can_have_holes = S_ISREG(dst_status.st_mode);
    const bool sparse_src = can_have_holes && looks_sparse(src_status);
    const bool make_holes =
        can_have_holes && (policy == SPARSE_ALWAYS || (policy == SPARSE_AUTO && sparse_src));

    // Holes are found chunk by chunk, so a larger buffer would miss more of them.
    const size_t alignment = std::lcm(static_cast<size_t>(getpagesize()), sizeof(word));
    const size_t size =
        make_holes ? io_size(dst_status)
                   : common_buffer_size(src_status, dst_status, LARGEST_ALLOCATION - alignment);
    size_t room = size + sizeof(word) + alignment - 1;
    const unique_malloc<void> memory{alloc_or_die(room)};
    void* start = memory.get();
    std::align(alignment, size + sizeof(word), start, room);

    advise_fd(source.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    data_copy copy{source, destination, {static_cast<char*>(start), size}};
    bool plain_copy_needed = !sparse_src;
    if (sparse_src && copy_by_extents(copy, src_status.st_size, policy, plain_copy_needed)) {
        return true;
    }
    return plain_copy_needed && copy_to_end_of_file(copy, make_holes);
}

size_t buffer_size_lcm(size_t a, size_t b, size_t cap) {
    if (a == 0 || b == 0) {
        const size_t only = std::max(a, b);
        return std::min(only != 0 ? only : SIZE_WITHOUT_PREFERENCE, cap);
    }
    const size_t factor = a / std::gcd(a, b);
    return factor <= cap / b ? factor * b : std::min(a, cap);
}
