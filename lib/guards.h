// The guards that do all cleaning up. Each keeps errno, so a function may return straight after
// the call that failed. They need no object code and are open to every program.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <utility>

#include <dirent.h>
#include <unistd.h>

// Puts errno back, at the end of the scope, to what it was at the start.
class saved_errno {
public:
    saved_errno() = default;
    saved_errno(const saved_errno&) = delete;
    saved_errno& operator=(const saved_errno&) = delete;
    ~saved_errno() { errno = value_; }

private:
    int value_ = errno;
};

// An owned descriptor. A negative number, such as the result of a failed open, owns nothing.
class unique_fd {
public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_{fd} {}
    unique_fd(unique_fd&& other) noexcept : fd_{other.release()} {}
    unique_fd& operator=(unique_fd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~unique_fd() { reset(); }

    explicit operator bool() const { return fd_ >= 0; }
    [[nodiscard]] int get() const { return fd_; }

    // Gives the descriptor up. Where the result of closing matters: `close(file.release())`.
    [[nodiscard]] int release() { return std::exchange(fd_, -1); }

    void reset(int fd = -1) {
        if (fd_ >= 0) {
            const saved_errno kept;
            close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

template <auto Release>
struct released_by {
    template <typename T>
    void operator()(T* object) const {
        const saved_errno kept;
        Release(object);
    }
};

// An owned object of a C library, given back through `Release`: `owned<char, freecon>`.
template <typename T, auto Release>
using owned = std::unique_ptr<T, released_by<Release>>;

template <typename T>
using unique_malloc = owned<T, free>;

using unique_dir = owned<DIR, closedir>;

// Holds signals back until the end of the scope, then restores the mask that it found.
class signal_block {
public:
    explicit signal_block(const sigset_t& signals) { block(signals); }
    signal_block(std::initializer_list<int> numbers) {
        sigset_t signals;
        sigemptyset(&signals);
        for (const int number : numbers) {
            sigaddset(&signals, number);
        }
        block(signals);
    }
    signal_block(const signal_block&) = delete;
    signal_block& operator=(const signal_block&) = delete;
    ~signal_block() {
        // The handlers of the signals that were held back run inside this call.
        const saved_errno kept;
        sigprocmask(SIG_SETMASK, &previous_, nullptr);
    }

    // The mask to sleep under in pselect or sigsuspend.
    [[nodiscard]] const sigset_t& previous_mask() const { return previous_; }

private:
    void block(const sigset_t& signals) { sigprocmask(SIG_BLOCK, &signals, &previous_); }

    sigset_t previous_{};
};
