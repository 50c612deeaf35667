// The record on the control FIFO. Other programs write it too, so its layout is fixed; the numbers
// are in the byte order of the machine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr const char* CONTROL_FIFO_PATH = "/run/initctl";
constexpr int32_t CTL_REQUEST_MAGIC = 0x03091969;
constexpr int32_t DEFAULT_GRACE_SECONDS = 5;

enum control_command : int32_t {
    CTL_SET_LEVEL = 1,
    CTL_POWER_FAIL = 2,
    CTL_POWER_FAIL_NOW = 3,
    CTL_POWER_OK = 4,
    CTL_SET_ENV = 6,
};

struct control_request {
    int32_t request_magic;
    control_command command;
    // The character of a level, or of one of the orders Q, U, A, B and C.
    int32_t level;
    // The grace time between SIGTERM and SIGKILL.
    int32_t sleep_seconds;
    // NAME=VALUE or NAME, each ended by a NUL and the last followed by an empty string.
    std::array<char, 368> env_strings;
};

static_assert(sizeof(control_request) == 384);
static_assert(offsetof(control_request, env_strings) == 16);
