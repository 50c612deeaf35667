#include "init/control_channel.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#include "init/console.h"
#include "init/control_request.h"
#include "init/entry_table.h"
#include "init/environment.h"
#include "init/event_log.h"
#include "init/level_change.h"
#include "init/signals.h"
#include "init/table_replacement.h"
#include "lib/guards.h"

namespace {

constexpr int CONTROL_DESCRIPTOR = 10;
constexpr mode_t FIFO_MODE = 0600;
constexpr timespec LONGEST_WAIT{.tv_sec = 5};

enum after_request { READ_ON, BACK_TO_MAIN_LOOP };

int control_fd = -1;
bool reopening_due = false;
bool request_passed_over = false;

// Boot scripts mount a new /run over the old one, and the FIFO that we hold goes out of reach.
bool holds_the_named_fifo() {
    struct stat named {};
    struct stat held {};
    return control_fd >= 0 && stat(CONTROL_FIFO_PATH, &named) == 0 &&
           fstat(control_fd, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

bool is_fifo(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

unique_fd open_fifo() {
    if (struct stat status{}; stat(CONTROL_FIFO_PATH, &status) != 0 && errno == ENOENT) {
        mkfifo(CONTROL_FIFO_PATH, FIFO_MODE);
    }
    // Being a writer ourselves, we see no end of file each time a client leaves.
    unique_fd fifo{open(CONTROL_FIFO_PATH, O_RDWR | O_NONBLOCK | O_NOCTTY)};
    if (fifo && !is_fifo(fifo.get())) {
        log_event(TO_BOTH, "%s is not a fifo", CONTROL_FIFO_PATH);
        fifo.reset();
    }
    return fifo;
}

void open_control_channel() {
    unique_fd fifo = open_fifo();
    close_control_channel();
    if (fifo) {
        control_fd = fifo.get() == CONTROL_DESCRIPTOR ? fifo.release()
                                                      : dup2(fifo.get(), CONTROL_DESCRIPTOR);
    }
}

// Pending signals go before a request, but only once: a stream of them must not shut it out.
bool wait_for_request() {
    pollfd fifo{.fd = control_fd, .events = POLLIN};
    const bool overdue = std::exchange(request_passed_over, false);
    if (overdue ? poll(&fifo, 1, 0) > 0 : wait_until_ready(fifo, &LONGEST_WAIT)) {
        return true;
    }
    request_passed_over = pending_signals != 0 && poll(&fifo, 1, 0) > 0;
    return false;
}

after_request report_power(const control_request& request, char status) {
    sleep_seconds_setting = request.sleep_seconds;
    rearm_power_entries(status);
    return BACK_TO_MAIN_LOOP;
}

after_request carry_out(const control_request& request) {
    switch (request.command) {
    case CTL_SET_LEVEL:
        sleep_seconds_setting = request.sleep_seconds;
        obey_level_request(request.level);
        return BACK_TO_MAIN_LOOP;
    case CTL_POWER_FAIL:
        return report_power(request, POWER_FAILING);
    case CTL_POWER_FAIL_NOW:
        return report_power(request, POWER_BATTERY_LOW);
    case CTL_POWER_OK:
        return report_power(request, POWER_RESTORED);
    case CTL_SET_ENV:
        change_init_variables(request.env_strings);
        return READ_ON;
    }
    log_event(TO_BOTH, "got unimplemented initrequest.");
    return READ_ON;
}

after_request serve_one_request() {
    control_request request{};
    const ssize_t size = read(control_fd, &request, sizeof request);
    if (size == 0) {
        close_control_channel();
        return BACK_TO_MAIN_LOOP;
    }
    if (size < 0) {
        if (errno == EINTR) {
            return BACK_TO_MAIN_LOOP;
        }
        log_event(TO_BOTH, "error reading initrequest");
        return READ_ON;
    }
    // Devices come and go, and whoever sent this is about to look for an answer on the console.
    pick_console_device();
    if (size != sizeof request || request.request_magic != CTL_REQUEST_MAGIC) {
        log_event(TO_BOTH, "got bogus initrequest");
        return READ_ON;
    }
    return carry_out(request);
}

} // namespace

void serve_control_channel() {
    if (std::exchange(reopening_due, false) || !holds_the_named_fifo()) {
        open_control_channel();
    }
    if (control_fd < 0) {
        wait_for_signal();
        return;
    }
    while (wait_for_request() && serve_one_request() == READ_ON) {
    }
}

void reopen_control_channel() {
    reopening_due = true;
}

void inherit_control_channel() {
    if (is_fifo(CONTROL_DESCRIPTOR)) {
        control_fd = CONTROL_DESCRIPTOR;
    }
    reopen_control_channel();
}

void close_control_channel() {
    if (control_fd >= 0) {
        close(std::exchange(control_fd, -1));
    }
}
