#include "lib/close-streams.h"

#include <cerrno>
#include <cstdio>

#include <error.h>
#include <libintl.h>
#include <unistd.h>

#include "lib/guards.h"
#include "lib/program-name.h"
#include "lib/quote.h"
#include "lib/stream-utils.h"

namespace {

const char* stdin_name = nullptr;
const char* stdout_name = nullptr;
bool ignore_epipe = false;

void report(const char* name, const char* problem) {
    if (name != nullptr) {
        error(0, errno, "%s: %s", quote_for_colon_message(name), problem);
    } else {
        error(0, errno, "%s", problem);
    }
}

// The next reader of the same open file must find what this program did not consume.
bool give_back_unread_input() {
    return stream_read_pending(stdin) == 0 || stream_seek(stdin, 0, SEEK_CUR) != 0 ||
           stream_flush(stdin) == 0;
}

bool close_stdin() {
    if (!give_back_unread_input()) {
        const saved_errno kept;
        stream_close(stdin);
        return false;
    }
    return stream_close_checked(stdin) == 0;
}

} // namespace

// These two run inside `exit`, which must not be called again.

void close_stdout_at_exit() {
    if (stream_close_checked(stdout) != 0 && !(ignore_epipe && errno == EPIPE)) {
        report(stdout_name, gettext("write error"));
        _exit(failure_status);
    }
    if (stream_close_checked(stderr) != 0) {
        _exit(failure_status);
    }
}

void close_std_streams() {
    const bool closed = close_stdin();
    if (!closed) {
        report(stdin_name, gettext("error closing file"));
    }
    close_stdout_at_exit();
    if (!closed) {
        _exit(failure_status);
    }
}

void stdin_name_set(const char* name) {
    stdin_name = name;
}

void stdout_name_set(const char* name) {
    stdout_name = name;
}

void stdout_ignore_epipe_set(bool ignore) {
    ignore_epipe = ignore;
}
