#include "init/session_records.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <utmp.h>

#include "init/run_level.h"
#include "lib/guards.h"

int utmp_boot_written = 1;
int wtmp_boot_written = 1;
int utmp_level_written = 1;
int wtmp_level_written = 1;

namespace {

static_assert(sizeof(utmp) == 384);

constexpr mode_t UTMP_MODE = 0644;
constexpr int PREVIOUS_LEVEL_FACTOR = 256;

struct session_event {
    const char* user;
    const char* id;
    pid_t pid;
    short type;
    const char* line;
};

using line_text = std::array<char, UT_LINESIZE + 1>;

constexpr session_event BOOT_EVENT{"reboot", "~~", 0, BOOT_TIME, "~"};

session_event level_event(char level, char previous) {
    const pid_t levels = static_cast<unsigned char>(level) +
                         PREVIOUS_LEVEL_FACTOR * static_cast<unsigned char>(previous);
    return {"runlevel", "~~", levels, RUN_LVL, "~"};
}

// A text that fills its field has no terminator.
void fill(std::span<char> field, std::string_view text) {
    text.copy(field.data(), field.size());
}

utmp record_of(const session_event& event) {
    utmp record;
    memset(&record, 0, sizeof record);
    record.ut_type = event.type;
    record.ut_pid = event.pid;
    fill(record.ut_user, event.user);
    fill(record.ut_id, event.id);
    fill(record.ut_line, event.line);

    timeval now{};
    gettimeofday(&now, nullptr);
    record.ut_tv.tv_sec = static_cast<int32_t>(now.tv_sec);
    record.ut_tv.tv_usec = static_cast<int32_t>(now.tv_usec);
    return record;
}

// Counts a record of `type` for one file, and first writes through `put` what that file is owed.
void settle_owed_records(short type, int& boot_written, int& level_written,
                         void (*put)(const session_event&)) {
    if (type == BOOT_TIME) {
        ++boot_written;
    } else if (boot_written == 0) {
        put(BOOT_EVENT);
    }
    if (type == RUN_LVL) {
        ++level_written;
    } else if (level_written == 0) {
        put(level_event(level_now, level_before));
    }
}

// A login program may have put its terminal into the slot since the process was started.
void adopt_line_of_slot(utmp& record, line_text* line_out) {
    setutent();
    if (const utmp* const slot = getutid(&record)) {
        memcpy(record.ut_line, slot->ut_line, UT_LINESIZE);
        if (line_out != nullptr) {
            memcpy(line_out->data(), slot->ut_line, UT_LINESIZE);
        }
    }
}

// Only a regular file is written. A FIFO in its place would hold process 1 up for good, in our own
// opening of it as in the library's reading and writing.
bool is_writable_file(const char* path) {
    struct stat status {};
    return access(path, W_OK) == 0 && stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

void put_utmp_record(const session_event& event, line_text* line_out) {
    if (!is_writable_file(UTMP_PATH)) {
        return;
    }
    settle_owed_records(event.type, utmp_boot_written, utmp_level_written,
                        [](const session_event& owed) { put_utmp_record(owed, nullptr); });
    utmp record = record_of(event);
    if (event.type == DEAD_PROCESS) {
        adopt_line_of_slot(record, line_out);
    }
    setutent();
    pututline(&record);
    endutent();
}

void append_wtmp_record(const session_event& event) {
    // The library does not tell whether it could append, so try that before counting the record.
    if (!is_writable_file(WTMP_PATH) ||
        !unique_fd{open(WTMP_PATH, O_WRONLY | O_APPEND | O_NONBLOCK)}) {
        return;
    }
    settle_owed_records(event.type, wtmp_boot_written, wtmp_level_written, append_wtmp_record);
    utmp record = record_of(event);
    if (utsname kernel{}; uname(&kernel) == 0) {
        fill(record.ut_host, kernel.release);
    }
    updwtmp(WTMP_PATH, &record);
}

void record_event(const session_event& event) {
    record_session_event(event.user, event.id, event.pid, event.type, event.line);
}

} // namespace

void empty_utmp() {
    const unique_fd emptied{open(UTMP_PATH, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, UTMP_MODE)};
}

void record_session_event(const char* user, const char* id, pid_t pid, short type,
                          const char* line) {
    if (user == nullptr) {
        return;
    }
    session_event event{user, id, pid, type, line != nullptr ? line : ""};
    line_text line_of_slot{};
    put_utmp_record(event, &line_of_slot);
    if (*event.line == '\0') {
        event.line = line_of_slot.data();
    }
    append_wtmp_record(event);
}

void record_boot() {
    utmp_boot_written = 0;
    wtmp_boot_written = 0;
    record_event(BOOT_EVENT);
}

void record_level_change(char level, char previous) {
    utmp_level_written = 0;
    wtmp_level_written = 0;
    record_event(level_event(level, previous));
    // Only now, because a record that was still owed tells of the level that is being left.
    level_now = level;
    level_before = previous;
}

void restore_missing_records() {
    if (struct stat status{}; stat(UTMP_PATH, &status) != 0 || status.st_size == 0) {
        utmp_boot_written = 0;
        utmp_level_written = 0;
    }
    if (utmp_boot_written == 0 || wtmp_boot_written == 0) {
        record_event(BOOT_EVENT);
    }
    if (wtmp_level_written == 0) {
        record_event(level_event(level_now, level_before));
    }
}

void record_process_start(const inittab_entry& entry, pid_t pid) {
    if (is_recorded(entry)) {
        record_session_event("", entry.id.data(), pid, INIT_PROCESS, "");
    }
}

void record_process_end(const inittab_entry& entry, pid_t pid) {
    if (is_recorded(entry)) {
        record_session_event("", entry.id.data(), pid, DEAD_PROCESS, nullptr);
    }
}
