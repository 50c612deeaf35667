// tolvar-utmp: writes one record to utmp and the same record to wtmp, on behalf of a script.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include <sys/time.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <utmp.h>

namespace {

constexpr const char* WTMP_PATH = "/var/log/wtmp";
constexpr char NO_PREVIOUS_LEVEL = 'N';
constexpr int PREVIOUS_LEVEL_FACTOR = 256;

static_assert(sizeof(utmp) == 384);

// An operand that was left out is empty.
using operand_list = std::array<std::string_view, 3>;

// Fields start out zeroed. A text that fills its field, or is cut to fit, has no terminator.
void set_field(std::span<char> field, std::string_view text) {
    std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
}

// The session belongs to the script that runs us, not to this short-lived process.
void describe_session(utmp& record, const operand_list& operands) {
    const auto [line, user, host] = operands;
    std::string_view id = line;
    id.remove_prefix(id.size() - std::min(id.size(), sizeof record.ut_id));
    set_field(record.ut_id, id);
    set_field(record.ut_line, line);
    set_field(record.ut_user, user);
    set_field(record.ut_host, host);
    record.ut_pid = getppid();
}

void describe_system_event(utmp& record, std::string_view event, std::string_view line) {
    set_field(record.ut_id, "~~");
    set_field(record.ut_line, line);
    set_field(record.ut_user, event);
    if (utsname kernel{}; uname(&kernel) == 0) {
        set_field(record.ut_host, kernel.release);
    }
}

void describe_boot(utmp& record, const operand_list& /*operands*/) {
    describe_system_event(record, "reboot", "~");
}

void describe_shutdown(utmp& record, const operand_list& /*operands*/) {
    describe_system_event(record, "shutdown", "~~");
}

int level_character(std::string_view level) {
    return level.empty() ? 0 : static_cast<unsigned char>(level.front());
}

void describe_level_change(utmp& record, const operand_list& operands) {
    describe_system_event(record, "runlevel", "~");
    record.ut_pid = level_character(operands[0]);
    if (const int previous = level_character(operands[1]); previous != NO_PREVIOUS_LEVEL) {
        record.ut_pid += PREVIOUS_LEVEL_FACTOR * previous;
    }
}

struct command {
    std::string_view name;
    int fewest_operands;
    int most_operands;
    short record_type;
    void (*describe)(utmp&, const operand_list&);
};

constexpr command COMMANDS[] = {
    {"add", 2, 3, USER_PROCESS, describe_session},
    {"del", 1, 3, DEAD_PROCESS, describe_session},
    {"boot", 0, 0, BOOT_TIME, describe_boot},
    {"shutdown", 0, 0, RUN_LVL, describe_shutdown},
    {"runlevel", 1, 2, RUN_LVL, describe_level_change},
};

void print_tool_usage() {
    fputs("Usage: tolvar-utmp add <line> <user> [<host>]\n"
          "       tolvar-utmp del <line> [<user>] [<host>]\n"
          "       tolvar-utmp boot\n"
          "       tolvar-utmp shutdown\n"
          "       tolvar-utmp runlevel <runlevel> [<previous>]\n",
          stderr);
}

// Null when no command has this name and takes so many operands.
const command* find_command(std::string_view name, int operand_count) {
    for (const command& candidate : COMMANDS) {
        if (candidate.name == name && operand_count >= candidate.fewest_operands &&
            operand_count <= candidate.most_operands) {
            return &candidate;
        }
    }
    return nullptr;
}

// The record's time is not a timeval everywhere: some 64-bit systems keep it 32 bits wide.
void stamp_with_time(utmp& record) {
    timeval now{};
    gettimeofday(&now, nullptr);
    record.ut_tv.tv_sec = static_cast<decltype(record.ut_tv.tv_sec)>(now.tv_sec);
    record.ut_tv.tv_usec = static_cast<decltype(record.ut_tv.tv_usec)>(now.tv_usec);
}

[[nodiscard]] bool write_record(const utmp& record) {
    setutent();
    if (pututline(&record) == nullptr) {
        perror("tolvar-utmp: pututline");
        return false;
    }
    endutent();
    updwtmp(WTMP_PATH, &record);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const command* const chosen = argc > 1 ? find_command(argv[1], argc - 2) : nullptr;
    if (chosen == nullptr) {
        print_tool_usage();
        return EXIT_FAILURE;
    }
    operand_list operands;
    std::copy(argv + 2, argv + argc, operands.begin());

    utmp record{};
    record.ut_type = chosen->record_type;
    chosen->describe(record, operands);
    stamp_with_time(record);
    return write_record(record) ? EXIT_SUCCESS : EXIT_FAILURE;
}
