/*
 * Asks the kernel for a file's extent map by ioctl and turns the answers into batches of rising
 * entries that do not overlap. After extent_scan_start has reset the state, extent_scan_read sends
 * requests from next_offset onwards, and what comes back is trimmed, merged and appended to the
 * state's array. The next read overwrites that array and may move it, so a span of an earlier
 * batch must not be kept. The caller has to stop once reached_last_extent is set: next_offset is
 * not moved past the last extent, and another read would list the same part again.
 */
#include "src/extent-scan.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstddef>
#include <limits>

#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include "lib/alloc.h"

namespace {

constexpr size_t REQUEST_BYTES = 4096;
// The header takes 32 bytes and an extent 56, so (4096 - 32) / 56 rounds down to 72.
constexpr uint32_t EXTENTS_PER_REQUEST = (REQUEST_BYTES - sizeof(fiemap)) / sizeof(fiemap_extent);
static_assert(EXTENTS_PER_REQUEST == 72);

constexpr uint64_t LARGEST_OFFSET = std::numeric_limits<off_t>::max();

struct alignas(fiemap) request_buffer {
    std::array<std::byte, REQUEST_BYTES> bytes;
};

// The kernel's answer, which lies in `buffer`, or null.
const fiemap* ask_kernel(const extent_scan_state& scan, request_buffer& buffer) {
    auto* const request = reinterpret_cast<fiemap*>(buffer.bytes.data());
    request->fm_start = static_cast<uint64_t>(scan.next_offset);
    request->fm_length = FIEMAP_MAX_OFFSET - request->fm_start;
    request->fm_flags = scan.fiemap_flags;
    request->fm_extent_count = EXTENTS_PER_REQUEST;
    return ioctl(scan.fd, FS_IOC_FIEMAP, request) == 0 ? request : nullptr;
}

// add_extent writes its entry without a bounds check, so room for the whole answer must be made
// before the first call.
void make_room(extent_scan_state& scan, uint32_t more) {
    assert(scan.ei_count <= UINT32_MAX - more);
    scan.extents.reset(static_cast<extent_entry*>(
        realloc_array_or_die(scan.extents.release(), scan.ei_count + more, sizeof(extent_entry))));
}

// The offset up to which the file has been mapped.
off_t mapped_end(const extent_scan_state& scan) {
    // An empty batch begins where the one before it ended, so an overlap is caught across batches
    // too.
    if (scan.ei_count == 0) {
        return scan.next_offset;
    }
    const extent_entry& last = extent_scan_batch(scan).back();
    return last.logical + static_cast<off_t>(last.length);
}

// False for an extent that adds nothing: a map that does not advance cannot be trusted.
bool add_extent(extent_scan_state& scan, const fiemap_extent& found) {
    // The length is tested first, or the subtraction after it could wrap.
    assert(found.fe_length <= LARGEST_OFFSET &&
           found.fe_logical <= LARGEST_OFFSET - found.fe_length);
    const off_t covered = mapped_end(scan);
    // With 8192 bytes covered, an extent at 4096 of length 8192 is cut to start at 8192 with
    // length 4096.
    const off_t start = std::max(static_cast<off_t>(found.fe_logical), covered);
    const auto end = static_cast<off_t>(found.fe_logical + found.fe_length);
    if (end <= covered) {
        errno = EIO;
        return false;
    }
    const auto length = static_cast<uint64_t>(end - start);

    if (scan.ei_count > 0 && start == covered) {
        extent_entry& last = extent_scan_batch(scan).back();
        // Only the final extent carries the LAST bit, so it is masked out here. The merged entry
        // then takes it over, because extend_batch looks for it there.
        if (last.flags == (found.fe_flags & ~uint32_t{FIEMAP_EXTENT_LAST})) {
            last.length += length;
            last.flags = found.fe_flags;
            return true;
        }
    }
    scan.extents.get()[scan.ei_count++] = {start, length, found.fe_flags};
    return true;
}

// Adds the answer to one request to the batch.
bool extend_batch(extent_scan_state& scan) {
    request_buffer buffer{};
    const fiemap* const answer = ask_kernel(scan, buffer);
    if (answer == nullptr) {
        return false;
    }
    if (answer->fm_mapped_extents == 0) {
        scan.reached_last_extent = true;
        return true;
    }
    make_room(scan, answer->fm_mapped_extents);
    for (const fiemap_extent& found :
         std::span{&answer->fm_extents[0], answer->fm_mapped_extents}) {
        if (!add_extent(scan, found)) {
            return false;
        }
    }
    scan.reached_last_extent = (extent_scan_batch(scan).back().flags & FIEMAP_EXTENT_LAST) != 0;
    return true;
}

} // namespace

void extent_scan_start(int fd, extent_scan_state& scan) {
    // Data that has not been written out yet would be missing from the map.
    scan = {.fd = fd, .fiemap_flags = FIEMAP_FLAG_SYNC};
}

bool extent_scan_read(extent_scan_state& scan) {
    scan.ei_count = 0;
    while (scan.ei_count < EXTENTS_PER_REQUEST) {
        if (!extend_batch(scan)) {
            // The offset is still zero only if no request has succeeded yet; a later failure is an
            // ordinary error.
            scan.first_scan_failed = scan.next_offset == 0;
            return false;
        }
        if (scan.reached_last_extent) {
            // Zero means that no extent was ever found. If the map ends just after a full batch,
            // the result is true with an empty batch.
            return mapped_end(scan) != 0;
        }
        // If merging left 70 of the first 72 entries, a second request can raise the count to 142.
        // The last one is dropped, and next_offset then points to its start, so that it is asked
        // for again.
        if (scan.ei_count > EXTENTS_PER_REQUEST) {
            --scan.ei_count; // It may yet merge with what the next request brings.
        }
        scan.next_offset = mapped_end(scan);
    }
    return true;
}
