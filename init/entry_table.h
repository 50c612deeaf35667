// The entry table: what /etc/inittab asks for, and what has become of each entry's process.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <ctime>

#include <sys/types.h>

enum entry_flag : unsigned {
    ENTRY_RUNNING = 0x02,      // Started, and the main loop has not yet dealt with its end.
    ENTRY_KILL_PENDING = 0x04, // Being stopped, while the table is replaced.
    ENTRY_ON_DEMAND = 0x08,    // Activated by a request for A, B or C.
    ENTRY_THROTTLED = 0x10,    // Resting, after it respawned too fast.
    ENTRY_WAITING = 0x20,      // Holds back the entries behind it.
    ENTRY_EXITED = 0x40,       // Reaped, and the main loop has not yet dealt with that.
    ENTRY_EXECUTED = 0x80,     // Has had its turn, or waits for the event that gives it one.
};

enum entry_action {
    ACTION_RESPAWN = 1,
    ACTION_WAIT,
    ACTION_ONCE,
    ACTION_BOOT,
    ACTION_BOOTWAIT,
    ACTION_POWERFAIL,
    ACTION_POWERWAIT,
    ACTION_POWEROKWAIT,
    ACTION_CTRLALTDEL,
    ACTION_OFF,
    ACTION_ONDEMAND,
    ACTION_INITDEFAULT,
    ACTION_SYSINIT,
    ACTION_POWERFAILNOW,
    ACTION_KBREQUEST,
};

// What the start scan does with an entry that is due and not running.
enum start_rule { START_NEVER, START_ONCE, START_ONCE_AND_WAIT, START_ALWAYS };

// What gives an entry its turn. Control-alt-delete counts among the power events.
enum arming_rule { ARMED_BY_LEVEL, ARMED_BY_POWER_EVENT, ARMED_BY_KEYBOARD };

struct action_keyword_row {
    const char* keyword;
    entry_action code;
    start_rule start;
    arming_rule arming;
};

inline constexpr action_keyword_row action_keywords[] = {
    {"respawn", ACTION_RESPAWN, START_ALWAYS, ARMED_BY_LEVEL},
    {"wait", ACTION_WAIT, START_ONCE_AND_WAIT, ARMED_BY_LEVEL},
    {"once", ACTION_ONCE, START_ONCE, ARMED_BY_LEVEL},
    {"boot", ACTION_BOOT, START_ONCE, ARMED_BY_LEVEL},
    {"bootwait", ACTION_BOOTWAIT, START_ONCE_AND_WAIT, ARMED_BY_LEVEL},
    {"powerfail", ACTION_POWERFAIL, START_ONCE, ARMED_BY_POWER_EVENT},
    {"powerfailnow", ACTION_POWERFAILNOW, START_ONCE_AND_WAIT, ARMED_BY_POWER_EVENT},
    {"powerwait", ACTION_POWERWAIT, START_ONCE_AND_WAIT, ARMED_BY_POWER_EVENT},
    {"powerokwait", ACTION_POWEROKWAIT, START_ONCE_AND_WAIT, ARMED_BY_POWER_EVENT},
    {"ctrlaltdel", ACTION_CTRLALTDEL, START_ONCE_AND_WAIT, ARMED_BY_POWER_EVENT},
    {"off", ACTION_OFF, START_NEVER, ARMED_BY_LEVEL},
    {"ondemand", ACTION_ONDEMAND, START_ALWAYS, ARMED_BY_LEVEL},
    {"initdefault", ACTION_INITDEFAULT, START_NEVER, ARMED_BY_LEVEL},
    {"sysinit", ACTION_SYSINIT, START_ONCE_AND_WAIT, ARMED_BY_LEVEL},
    {"kbrequest", ACTION_KBREQUEST, START_ONCE, ARMED_BY_KEYBOARD},
};

constexpr size_t MAX_LEVELS_LENGTH = 11;
constexpr size_t MAX_PROCESS_LENGTH = 127;

struct inittab_entry {
    // Atomic, because the SIGCHLD handler sets ENTRY_EXITED between any two instructions.
    std::atomic<unsigned> entry_flags;
    int exit_status;
    pid_t pid;
    // When the respawn window opened or the rest began, and the starts since the window's first.
    time_t start_time;
    int start_count;
    std::array<char, 8> id;
    std::array<char, MAX_LEVELS_LENGTH + 1> levels;
    entry_action action = ACTION_OFF;
    // The command. A "+" before it keeps the entry out of utmp and wtmp.
    std::array<char, MAX_PROCESS_LENGTH + 1> process;
    // While the table is replaced: the entry of the new table that takes this one's place.
    inittab_entry* successor;
    inittab_entry* next_entry;
};

// The current table. It owns its entries.
extern inittab_entry* entry_list;

// The single-user login that runs before anything else when the boot arguments ask for it. It is
// in no table.
extern inittab_entry emergency_entry;

// A list as a range: `for (inittab_entry& entry : entries_of(entry_list))`.
class entries_of {
public:
    struct iterator {
        using value_type = inittab_entry;
        using difference_type = ptrdiff_t;

        inittab_entry& operator*() const { return *entry; }
        iterator& operator++() { return *this = {entry->next_entry}; }
        void operator++(int) { ++*this; }
        bool operator==(const iterator&) const = default;

        inittab_entry* entry = nullptr;
    };

    explicit entries_of(inittab_entry* head) : head_{head} {}
    [[nodiscard]] iterator begin() const { return {head_}; }
    [[nodiscard]] static iterator end() { return {}; }

private:
    inittab_entry* head_;
};

// A blank entry, which the caller links into a list or releases with `free`.
[[nodiscard]] inittab_entry& make_entry();

// Releases a whole list.
void free_entries(inittab_entry* head);

[[nodiscard]] inline bool has_flag(const inittab_entry& entry, entry_flag flag) {
    return (entry.entry_flags & flag) != 0;
}

inline void clear_flags(inittab_entry& entry, unsigned flags) {
    entry.entry_flags &= ~flags;
}

[[nodiscard]] const action_keyword_row& action_of(const inittab_entry& entry);
[[nodiscard]] bool lists_level(const inittab_entry& entry, char level);

// Whether the entry's processes appear in utmp and wtmp, and its command without the "+".
[[nodiscard]] bool is_recorded(const inittab_entry& entry);
[[nodiscard]] const char* command_of(const inittab_entry& entry);

// Gives the entries with this action another turn, at the next start scan.
void rearm_entries(entry_action action);

constexpr char POWER_FAILING = 'F';
constexpr char POWER_BATTERY_LOW = 'L';
constexpr char POWER_RESTORED = 'O';

// The same for the entries that answer a power status. An unknown status means failing.
void rearm_power_entries(char status);
