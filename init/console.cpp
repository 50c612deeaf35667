/*
 * Finds a device that can serve as the console, remembers it in console_path, and opens it anew
 * for each message or change of modes. pick_console_device should therefore run first: until then
 * the path is the null device, and messages vanish.
 */
#include "init/console.h"

#include <cstdlib>
#include <cstring>
#include <tuple>

#include <fcntl.h>
#include <termios.h>

#include "init/event_log.h"

const char* console_path = NULL_DEVICE;

namespace {

constexpr int OPEN_ATTEMPTS = 5;
constexpr useconds_t OPEN_RETRY_MICROSECONDS = 10'000;

constexpr cc_t control(char key) {
    // Flips bit 6, as the Ctrl key does: 'C' (0x43) becomes 3, and '?' (0x3F) becomes 0x7F, which
    // is DEL.
    return static_cast<cc_t>(key ^ 0x40);
}

constexpr struct {
    size_t index;
    cc_t value;
} CONTROL_CHARACTERS[] = {
    {VINTR, control('C')},
    {VQUIT, control('\\')},
    {VERASE, control('?')},
    {VKILL, control('U')},
    {VEOF, control('D')},
    {VWERASE, control('W')},
    {VREPRINT, control('R')},
    {VSUSP, control('Z')},
    {VSTART, control('Q')},
    {VSTOP, control('S')},
    {VLNEXT, control('V')},
    {VDISCARD, control('O')},
    {VEOL, _POSIX_VDISABLE},
    {VEOL2, _POSIX_VDISABLE},
    {VSWTC, _POSIX_VDISABLE},
    {VMIN, 1},
    {VTIME, 0},
};

bool can_be_opened(const char* device) {
    return device != nullptr && unique_fd{open(device, O_RDONLY | O_NONBLOCK | O_NOCTTY)};
}

void make_plain(termios& modes) {
    // Speed, character size, stop bits and parity stay as they are, since a serial line would turn
    // to garbage with others. Of the input flags only IUTF8 survives.
    modes.c_cflag &= CBAUD | CSIZE | CSTOPB | PARENB | PARODD;
    modes.c_cflag |= CREAD | HUPCL | CLOCAL;
    modes.c_iflag &= IUTF8;
    modes.c_iflag |= IGNPAR | ICRNL | IXON | IXANY;
    modes.c_oflag = OPOST | ONLCR;
    modes.c_lflag = ISIG | ICANON | ECHO | ECHOCTL | ECHOPRT | ECHOKE;
    for (const auto& [index, value] : CONTROL_CHARACTERS) {
        modes.c_cc[index] = value;
    }
}

} // namespace

void pick_console_device() {
    const char* const candidates[] = {getenv("CONSOLE"), "/dev/console", VIRTUAL_CONSOLE};
    for (const char* device : candidates) {
        if (can_be_opened(device)) {
            // The pointer may come from getenv, so CONSOLE must not be changed while console_path
            // is in use.
            console_path = device;
            return;
        }
    }
    console_path = NULL_DEVICE;
}

unique_fd open_console(int flags) {
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt) {
        // Opening without O_NONBLOCK could hang on a serial line that has no carrier. A caller
        // that wants blocking I/O gets it back through F_SETFL afterwards.
        if (unique_fd console{open(console_path, flags | O_NONBLOCK)}) {
            if ((flags & O_NONBLOCK) == 0) {
                fcntl(console.get(), F_SETFL, flags);
            }
            return console;
        }
        const saved_errno kept;
        usleep(OPEN_RETRY_MICROSECONDS);
    }
    return {};
}

void write_to_console(const char* text) {
    // Non-blocking, so that a stopped terminal costs the message and does not hang the caller.
    if (const unique_fd console = open_console(O_WRONLY | O_NOCTTY | O_NONBLOCK)) {
        std::ignore = write(console.get(), text, strlen(text));
    }
}

void reset_console_modes() {
    const unique_fd console = open_console(O_RDWR | O_NOCTTY);
    if (!console) {
        log_event(TO_BOTH, "can't open %s", console_path);
        return;
    }
    termios modes{};
    // This fails for a device that is no terminal, such as the null device, which is then left
    // alone.
    if (tcgetattr(console.get(), &modes) == 0) {
        make_plain(modes);
        tcsetattr(console.get(), TCSANOW, &modes);
        tcflush(console.get(), TCIOFLUSH);
    }
}

void close_standard_descriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        close(fd);
    }
}
