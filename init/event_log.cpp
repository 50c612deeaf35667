#include "init/event_log.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include <syslog.h>

#include "init/console.h"
#include "init/signals.h"
#include "lib/guards.h"

namespace {

constexpr size_t MESSAGE_SIZE = 256;

// The log is opened anew each time, because its daemon comes and goes with the run levels.
void write_to_syslog(const char* text) {
    // The fault handler logs too, and must not find the library's lock taken.
    const signal_block no_handlers{all_signals()};
    openlog("init", 0, LOG_DAEMON);
    syslog(LOG_INFO, "%s", text);
    closelog();
}

} // namespace

void log_event(log_mask mask, const char* format, ...) {
    std::array<char, MESSAGE_SIZE> text{};
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);

    if ((mask & TO_SYSLOG) != 0) {
        write_to_syslog(text.data());
    }
    if ((mask & TO_CONSOLE) != 0) {
        write_to_console("\rINIT: ");
        write_to_console(text.data());
        write_to_console("\r\n");
    }
}
