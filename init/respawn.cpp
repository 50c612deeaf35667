#include "init/respawn.h"

#include <algorithm>
#include <cstdint>

#include <unistd.h>

#include "init/event_log.h"

namespace {

constexpr int STARTS_PER_WINDOW = 10;
constexpr int RESPAWN_WINDOW_SECONDS = 120;
constexpr int REST_MINUTES = 5;
constexpr unsigned REST_SECONDS = REST_MINUTES * 60;

// In 64 bits, so that no setting of a 32-bit clock can overflow it.
int64_t seconds_since_start(const inittab_entry& entry, time_t now) {
    return int64_t{now} - entry.start_time;
}

void put_to_rest(inittab_entry& entry, time_t now) {
    log_event(TO_BOTH, "Id \"%s\" respawning too fast: disabled for %d minutes", entry.id.data(),
              REST_MINUTES);
    clear_flags(entry, ENTRY_RUNNING);
    entry.entry_flags |= ENTRY_THROTTLED;
    entry.start_time = now;

    const unsigned pending = alarm(0);
    alarm(pending > 0 ? std::min(pending, REST_SECONDS) : REST_SECONDS);
}

void reset_limit(inittab_entry& entry) {
    clear_flags(entry, ENTRY_THROTTLED);
    entry.start_time = 0;
    entry.start_count = 0;
}

} // namespace

bool admit_respawn(inittab_entry& entry, time_t now) {
    if (entry.start_time == 0 || seconds_since_start(entry, now) >= RESPAWN_WINDOW_SECONDS) {
        entry.start_time = now;
        entry.start_count = 0;
    } else if (++entry.start_count >= STARTS_PER_WINDOW) {
        put_to_rest(entry, now);
        return false;
    }
    return true;
}

void end_respawn_rests(time_t now) {
    int64_t longest_rest = 0;
    for (inittab_entry& entry : entries_of(entry_list)) {
        if (!has_flag(entry, ENTRY_THROTTLED)) {
            continue;
        }
        const int64_t left = REST_SECONDS - seconds_since_start(entry, now);
        if (left < 0) {
            reset_limit(entry);
        } else {
            longest_rest = std::max({longest_rest, left, int64_t{1}});
        }
    }
    if (longest_rest > 0) {
        alarm(static_cast<unsigned>(longest_rest));
    }
}

void reset_respawn_limits() {
    std::ranges::for_each(entries_of(entry_list), reset_limit);
}
