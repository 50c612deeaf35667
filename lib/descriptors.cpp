#include "lib/descriptors.h"

#include <cerrno>
#include <tuple>

#include <unistd.h>

#include "lib/guards.h"
#include "lib/kernel-feature.h"

namespace {

kernel_feature dupfd_cloexec_state = FEATURE_UNTRIED;

bool is_standard(int fd) {
    return fd >= STDIN_FILENO && fd <= STDERR_FILENO;
}

mode_t creation_mode(int flags, mode_t mode) {
    return (flags & O_CREAT) != 0 ? mode : 0;
}

// A plain duplicate would lose the close-on-exec that the caller of `open` asked for.
int lift_opened(int fd, int flags) {
    if (is_standard(fd) && (flags & O_CLOEXEC) != 0) {
        const unique_fd low{fd};
        return fcntl_compat(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    }
    return fd_move_above_stdio(fd);
}

int duplicate_with_cloexec(int fd, int lowest) {
    if (dupfd_cloexec_state != FEATURE_MISSING) {
        const int duplicate = fcntl(fd, F_DUPFD_CLOEXEC, lowest);
        if (duplicate >= 0 || errno != EINVAL) {
            dupfd_cloexec_state = FEATURE_AVAILABLE;
            return duplicate;
        }
    }
    // EINVAL may as well have meant a bad `lowest`; only a plain duplicate that works tells.
    unique_fd duplicate{fcntl(fd, F_DUPFD, lowest)};
    if (!duplicate) {
        return -1;
    }
    dupfd_cloexec_state = FEATURE_MISSING;
    return fd_set_cloexec(duplicate.get(), true) == 0 ? duplicate.release() : -1;
}

} // namespace

int open_above_stdio(const char* name, int flags, mode_t mode) {
    return lift_opened(open(name, flags, creation_mode(flags, mode)), flags);
}

int openat_above_stdio(int directory, const char* name, int flags, mode_t mode) {
    return lift_opened(openat(directory, name, flags, creation_mode(flags, mode)), flags);
}

DIR* opendir_above_stdio(const char* name) {
    unique_dir stream{opendir(name)};
    if (!stream || !is_standard(dirfd(stream.get()))) {
        return stream.release();
    }
    unique_fd duplicate{dup_above_stdio(dirfd(stream.get()))};
    DIR* const moved = duplicate ? fdopendir(duplicate.get()) : nullptr;
    if (moved != nullptr) {
        std::ignore = duplicate.release();
    }
    return moved;
}

int dup_above_stdio(int fd) {
    return fcntl_compat(fd, F_DUPFD, STDERR_FILENO + 1);
}

int fd_move_above_stdio(int fd) {
    if (!is_standard(fd)) {
        return fd;
    }
    const unique_fd low{fd};
    return dup_above_stdio(fd);
}

int fcntl_compat(int fd, int command, int argument) {
    return command == F_DUPFD_CLOEXEC ? duplicate_with_cloexec(fd, argument)
                                      : fcntl(fd, command, argument);
}

int fcntl_compat(int fd, int command, void* argument) {
    return fcntl(fd, command, argument);
}

int fd_set_cloexec(int fd, bool on) {
    const int flags = fcntl(fd, F_GETFD, 0);
    if (flags < 0) {
        return -1;
    }
    const int wanted = on ? flags | FD_CLOEXEC : flags & ~FD_CLOEXEC;
    return wanted == flags ? 0 : fcntl(fd, F_SETFD, wanted);
}

int dup_cloexec_fd(int fd) {
    return fcntl_compat(fd, F_DUPFD_CLOEXEC, 0);
}

void advise_fd(int fd, off_t offset, off_t length, int advice) {
    std::ignore = posix_fadvise(fd, offset, length, advice);
}

void advise_stream(FILE* stream, int advice) {
    if (stream != nullptr) {
        advise_fd(fileno(stream), 0, 0, advice);
    }
}
