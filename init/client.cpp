/*
 * Turns a command line into one control_request and writes it to the control FIFO under a time
 * limit. The request is complete before the FIFO is opened, so a bad command line sends nothing.
 * The SIGALRM handler leaves its mark in pending_signals, by which report_failure later tells a
 * timeout from other errors.
 */
#include "init/client.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <tuple>

#include <fcntl.h>

#include "init/control_request.h"
#include "init/run_level.h"
#include "init/signals.h"
#include "lib/guards.h"

namespace {

constexpr std::string_view ACCEPTED_LEVELS = "0123456789SsQqAaBbCcUu";
constexpr unsigned TIMEOUT_SECONDS = 3;

[[noreturn]] void print_client_usage(const char* program_name) {
    fprintf(stderr,
            "Usage: %s {-e VAR[=VAL] | [-t SECONDS] {0|1|2|3|4|5|6|S|s|Q|q|A|a|B|b|C|c|U|u}}\n",
            program_name);
    exit(EXIT_FAILURE);
}

int32_t parse_seconds(const char* text) {
    // Text without a number gives 0, and a number beyond 32 bits is cut to the nearest limit:
    // where long has 64 bits, 5000000000 becomes 2147483647.
    return static_cast<int32_t>(std::clamp<long>(strtol(text, nullptr, 10), INT32_MIN, INT32_MAX));
}

// Returns what is left of `room`, which is zeroed and always keeps a byte for the closing NUL.
std::span<char> add_string(std::span<char> room, std::string_view text, const char* program_name) {
    // The 2 stands for the NUL of this string and the closing one. With 10 bytes of room, a text
    // of 8 just fits: it takes 9 with its NUL and leaves 1, into which not even an empty string
    // goes.
    if (text.size() + 2 > room.size()) {
        fprintf(stderr, "%s: -e option data too large\n", program_name);
        exit(EXIT_FAILURE);
    }
    std::ranges::copy(text, room.begin());
    return room.subspan(text.size() + 1);
}

bool is_one_level(std::span<char*> operands) {
    return operands.size() == 1 && strlen(operands[0]) == 1 &&
           is_among(*operands[0], ACCEPTED_LEVELS);
}

control_request parse_command_line(const char* program_name, int argc, char** argv) {
    control_request request{.request_magic = CTL_REQUEST_MAGIC, .command = CTL_SET_LEVEL};
    std::span<char> room = request.env_strings;
    int32_t grace_seconds = DEFAULT_GRACE_SECONDS;
    for (int option = 0; (option = getopt(argc, argv, "t:e:")) != -1;) {
        if (option == 't') {
            grace_seconds = parse_seconds(optarg);
        } else if (option == 'e') {
            // One -e makes the whole request a setting of variables: operands are then refused,
            // and a -t is read but not sent.
            request.command = CTL_SET_ENV;
            room = add_string(room, optarg, program_name);
        } else {
            print_client_usage(program_name);
        }
    }
    const std::span<char*> operands{argv + optind, argv + argc};
    if (request.command == CTL_SET_LEVEL && is_one_level(operands)) {
        request.level = static_cast<unsigned char>(*operands[0]);
        request.sleep_seconds = grace_seconds;
    } else if (request.command == CTL_SET_LEVEL || !operands.empty()) {
        print_client_usage(program_name);
    }
    return request;
}

// A write that blocked would miss an alarm that had fired just before it, so none may block.
bool write_until_alarm(int fifo, std::span<const std::byte> bytes) {
    fcntl(fifo, F_SETFL, O_NONBLOCK);
    while (!bytes.empty()) {
        const ssize_t written = write(fifo, bytes.data(), bytes.size());
        // The FIFO may take only part of the bytes; the loop then goes on with the rest.
        if (written > 0) {
            bytes = bytes.subspan(static_cast<size_t>(written));
        } else if ((errno != EINTR && errno != EAGAIN) ||
                   !wait_until_ready({.fd = fifo, .events = POLLOUT}, nullptr)) {
            return false;
        }
    }
    return true;
}

bool send_request(const control_request& request) {
    // A reader that has gone away is a failure to report, not one to die of.
    set_signal_action(SIGPIPE, SIG_IGN);
    set_signal_action(SIGALRM, record_signal, 0);
    // The handler has to be in place by now, since SIGALRM by default ends the process. The timer
    // must run before the open, which blocks for as long as no process has the FIFO open for
    // reading.
    alarm(TIMEOUT_SECONDS);
    const unique_fd fifo{open(CONTROL_FIFO_PATH, O_WRONLY)};
    const bool sent = fifo && write_until_alarm(fifo.get(), std::as_bytes(std::span{&request, 1}));
    // Once the attempt is over, a late alarm must not make another failure look like a timeout.
    alarm(0);
    return sent;
}

void report_failure(const char* program_name) {
    if ((pending_signals & signal_bit(SIGALRM)) != 0) {
        fprintf(stderr, "%s: timeout opening/writing control channel %s\n", program_name,
                CONTROL_FIFO_PATH);
    } else {
        fprintf(stderr, "%s: %s: %s\n", program_name, CONTROL_FIFO_PATH, strerror(errno));
    }
}

} // namespace

int run_client(const char* program_name, int argc, char** argv) {
    const control_request request = parse_command_line(program_name, argc, argv);
    // The request may be for a level that unmounts the directory we were started in.
    std::ignore = chdir("/");
    if (!send_request(request)) {
        report_failure(program_name);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
