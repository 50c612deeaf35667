// Whether a copy is older than its source, given that its file system may keep coarser times.
#pragma once

#include <sys/stat.h>

// Cuts the source's time down to what the destination's file system can store. Finding that out may
// take an experiment on the destination's modification time, once for each device.
constexpr int TIME_COMPARE_TRUNCATE_SOURCE = 1;

constexpr int TIME_COMPARE_FAILED = -2;

// -1, 0 or 1 as the destination was modified before, with or after the source;
// TIME_COMPARE_FAILED when the experiment failed. `options` is 0 or TIME_COMPARE_TRUNCATE_SOURCE.
[[nodiscard]] int time_compare_at_dest_resolution(const char* dst_name, const struct stat& dst_stat,
                                                  const struct stat& src_stat, int options);
