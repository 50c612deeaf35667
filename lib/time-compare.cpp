#include "lib/time-compare.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <tuple>
#include <utility>

#include "lib/hash-table.h"
#include "lib/utimens.h"

namespace {

// Resolutions are in nanoseconds: a power of ten up to one second, or two seconds.
constexpr int ONE_SECOND = 1'000'000'000;
constexpr int TWO_SECONDS = 2'000'000'000;

constexpr size_t DEVICES_SIZE_HINT = 16;

// What is known of a file system's clock.
struct dev_resolution {
    uint64_t device;
    int resolution = TWO_SECONDS;
    bool exact = false; // Otherwise the true resolution may be finer.
};

hash_chain_table* dev_resolution_table = nullptr;

// Ready to be stored, so that a device is looked up and entered in one search.
dev_resolution* spare_dev_resolution = nullptr;

uint64_t device_of(const void* entry) {
    return static_cast<const dev_resolution*>(entry)->device;
}

size_t dev_resolution_hash(const void* entry, size_t bucket_count) {
    return static_cast<size_t>(device_of(entry) % bucket_count);
}

bool dev_resolution_equal(const void* first, const void* second) {
    return device_of(first) == device_of(second);
}

// The table's entry for the device of `fresh`, made from it if need be. Null for want of memory.
dev_resolution* stored_entry(const dev_resolution& fresh) {
    if (dev_resolution_table == nullptr) {
        dev_resolution_table = hash_table_create(DEVICES_SIZE_HINT, nullptr, dev_resolution_hash,
                                                 dev_resolution_equal, free);
    }
    if (dev_resolution_table == nullptr) {
        return nullptr;
    }
    if (spare_dev_resolution == nullptr) {
        spare_dev_resolution = static_cast<dev_resolution*>(malloc(sizeof(dev_resolution)));
    }
    if (spare_dev_resolution == nullptr) {
        return static_cast<dev_resolution*>(hash_find(*dev_resolution_table, &fresh));
    }
    *spare_dev_resolution = fresh;
    auto* const entry =
        static_cast<dev_resolution*>(hash_add(*dev_resolution_table, spare_dev_resolution));
    return entry == spare_dev_resolution ? std::exchange(spare_dev_resolution, nullptr) : entry;
}

int compare_times(const timespec& first, const timespec& second) {
    const std::pair left{first.tv_sec, first.tv_nsec};
    const std::pair right{second.tv_sec, second.tv_nsec};
    if (left == right) {
        return 0;
    }
    return left < right ? -1 : 1;
}

bool seconds_are_adjacent(const timespec& first, const timespec& second) {
    const auto [earlier, later] = std::minmax(first.tv_sec, second.tv_sec);
    return earlier == later || earlier + 1 == later;
}

timespec truncated(timespec time, int resolution) {
    if (resolution == TWO_SECONDS) {
        time.tv_sec &= ~time_t{1};
    }
    time.tv_nsec -= time.tv_nsec % resolution;
    return time;
}

// The coarsest resolution, up to `bound`, at which a file system could have stored `time`.
int coarsest_resolution(const timespec& time, int bound) {
    int resolution = 1;
    while (resolution < bound) {
        const int coarser = resolution == ONE_SECOND ? TWO_SECONDS : 10 * resolution;
        if (compare_times(truncated(time, coarser), time) != 0) {
            break;
        }
        resolution = coarser;
    }
    return resolution;
}

void bound_by_own_times(dev_resolution& entry, const struct stat& status) {
    for (const timespec& time : {status.st_atim, status.st_ctim, status.st_mtim}) {
        entry.resolution = coarsest_resolution(time, entry.resolution);
    }
    entry.exact = entry.resolution == 1;
}

// Gives the file a modification time with no zero digit below `bound`, sees which of them last,
// and puts the old time back.
std::optional<int> measure_resolution(const char* name, const struct stat& status, int bound) {
    const bool is_link = S_ISLNK(status.st_mode);
    const auto set_times = is_link ? set_link_times : set_file_times;
    const auto get_status = is_link ? lstat : stat;

    const std::array original{status.st_atim, status.st_mtim};
    std::array trial = original;
    trial[MODIFICATION_TIME].tv_sec |= bound == TWO_SECONDS ? 1 : 0;
    trial[MODIFICATION_TIME].tv_nsec += bound / 9;
    if (set_times(name, trial.data()) != 0) {
        return std::nullopt;
    }

    struct stat kept {};
    const bool was_read = get_status(name, &kept) == 0;
    if (!was_read || compare_times(kept.st_mtim, status.st_mtim) != 0) {
        std::ignore = set_times(name, original.data());
    }
    return was_read ? std::optional{coarsest_resolution(kept.st_mtim, bound)} : std::nullopt;
}

int compare_truncated(const char* dst_name, const struct stat& dst_stat, const timespec& source,
                      dev_resolution& entry) {
    const timespec& destination = dst_stat.st_mtim;
    if (!entry.exact) {
        bound_by_own_times(entry, dst_stat);
    }
    const int order = compare_times(destination, truncated(source, entry.resolution));
    // A finer resolution moves the source's time up, but never past its true value.
    const bool is_settled = order < 0 || compare_times(destination, source) > 0;
    if (entry.exact || is_settled) {
        return order;
    }
    const std::optional<int> measured = measure_resolution(dst_name, dst_stat, entry.resolution);
    if (!measured) {
        return TIME_COMPARE_FAILED;
    }
    entry.resolution = *measured;
    entry.exact = true;
    return compare_times(destination, truncated(source, entry.resolution));
}

} // namespace

int time_compare_at_dest_resolution(const char* dst_name, const struct stat& dst_stat,
                                    const struct stat& src_stat, int options) {
    const int order = compare_times(dst_stat.st_mtim, src_stat.st_mtim);
    // No file system is coarser than two seconds.
    if ((options & TIME_COMPARE_TRUNCATE_SOURCE) == 0 || order == 0 ||
        !seconds_are_adjacent(dst_stat.st_mtim, src_stat.st_mtim)) {
        return order;
    }
    dev_resolution fresh{.device = dst_stat.st_dev};
    dev_resolution* const stored = stored_entry(fresh);
    return compare_truncated(dst_name, dst_stat, src_stat.st_mtim,
                             stored != nullptr ? *stored : fresh);
}
