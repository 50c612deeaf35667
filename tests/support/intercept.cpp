/*
 * Decides, call by call, whether a wrapped library function fails or runs. Live intercepted_call
 * objects form a stack, from innermost outwards through outer_. Each wrapper asks fails(), which
 * runs the matching hooks from the newest object to the oldest until one gives an error; failure()
 * then supplies the return value. The stack is a plain global, so objects must end in the reverse
 * order of their creation, and wrapped calls must not run in several threads at once.
 */
#include "tests/support/intercept.h"

#include <cerrno>
#include <type_traits>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/time.h>
#include <sys/types.h>

namespace {

// Null while no object is alive. It is set before any constructor runs, so early calls already
// find an empty stack.
intercepted_call* innermost = nullptr;

template <typename Result>
Result failure() {
    // Has to be decided at compile time, because -1 does not convert to a pointer such as the
    // result of malloc or opendir.
    if constexpr (std::is_pointer_v<Result>) {
        return nullptr;
    } else {
        return -1;
    }
}

} // namespace

// Since outer_ is declared last, the object joins the stack only when its name and hook are ready.
intercepted_call::intercepted_call(std::string name, std::function<int()> hook)
    : name_{std::move(name)}, hook_{std::move(hook)}, outer_{std::exchange(innermost, this)} {}

intercepted_call::~intercepted_call() {
    // Right only for the newest object: if A were to end before a later B, this would take B off
    // the stack as well.
    innermost = outer_;
}

bool intercepted_call::fails(const char* name) {
    // With the stack empty, a wrapped call made by a hook goes straight to the real function.
    // Otherwise a hook for "open" that opens a file would call itself without end.
    intercepted_call* const all = std::exchange(innermost, nullptr);
    const int errno_before = errno;
    int error = 0;
    // The first error ends the walk, so objects further out neither count that call nor run their
    // hooks.
    for (intercepted_call* call = all; call != nullptr && error == 0; call = call->outer_) {
        // Several symbols can share a name: open64 and __open64_2 both count as "open".
        if (call->name_ == name) {
            ++call->count_;
            error = call->hook_();
        }
    }
    innermost = all;
    // A call let through finds errno as its caller left it, whatever the hooks did. Callers of
    // readdir rely on this, as only errno tells an error from the end.
    errno = error != 0 ? error : errno_before;
    return error != 0;
}

intercepted_call failing_call(std::string name, int error, failure_window window) {
    return {std::move(name), [=, calls = 0]() mutable {
                // With after = 2 and times = 1, the first four calls get positions -2, -1, 0 and
                // 1, and only the third, at 0, fails. The count belongs to this hook, so each
                // failing_call starts from zero.
                const int position = calls++ - window.after;
                return position >= 0 && position < window.times ? error : 0;
            }};
}

intercepted_call counted_call(std::string name) {
    // Returning 0 also lets the walk go on to objects further out.
    return {std::move(name), [] { return 0; }};
}

// The wrappers are weak, so that a test that needs more than a failure can bring its own.
#define WRAP(symbol, name, result, parameters, arguments)                                          \
    extern "C" result __real_##symbol parameters;                                                  \
    extern "C" [[gnu::weak]] result __wrap_##symbol parameters;                                    \
    result __wrap_##symbol parameters {                                                            \
        return intercepted_call::fails(name) ? failure<result>() : __real_##symbol arguments;      \
    }

using text = const char*;

// clang-format off
WRAP(__open64_2, "open", int, (text a, int b), (a, b))
WRAP(__openat64_2, "openat", int, (int a, text b, int c), (a, b, c))
WRAP(__read_chk, "read", ssize_t, (int a, void* b, size_t c, size_t d), (a, b, c, d))
WRAP(__readlinkat_chk, "readlinkat", ssize_t, (int a, text b, char* c, size_t d, size_t e), (a, b, c, d, e))
WRAP(access, "access", int, (text a, int b), (a, b))
WRAP(calloc, "calloc", void*, (size_t a, size_t b), (a, b))
WRAP(chmod, "chmod", int, (text a, mode_t b), (a, b))
WRAP(clock_gettime, "clock_gettime", int, (clockid_t a, timespec* b), (a, b))
WRAP(close, "close", int, (int a), (a))
WRAP(fchdir, "fchdir", int, (int a), (a))
WRAP(fchmod, "fchmod", int, (int a, mode_t b), (a, b))
WRAP(fchown, "fchown", int, (int a, uid_t b, gid_t c), (a, b, c))
WRAP(fcntl64, "fcntl", int, (int a, int b, long c), (a, b, c))
WRAP(fdopendir, "fdopendir", DIR*, (int a), (a))
WRAP(fork, "fork", pid_t, (), ())
WRAP(fstat64, "fstat", int, (int a, struct stat* b), (a, b))
WRAP(fstatat64, "fstatat", int, (int a, text b, struct stat* c, int d), (a, b, c, d))
WRAP(fstatfs64, "fstatfs", int, (int a, struct statfs* b), (a, b))
WRAP(ftruncate64, "ftruncate", int, (int a, off_t b), (a, b))
WRAP(futimens, "futimens", int, (int a, const timespec* b), (a, b))
WRAP(futimesat, "futimesat", int, (int a, text b, const timeval* c), (a, b, c))
WRAP(getcwd, "getcwd", char*, (char* a, size_t b), (a, b))
WRAP(ioctl, "ioctl", int, (int a, unsigned long b, void* c), (a, b, c))
WRAP(lchown, "lchown", int, (text a, uid_t b, gid_t c), (a, b, c))
WRAP(linkat, "linkat", int, (int a, text b, int c, text d, int e), (a, b, c, d, e))
WRAP(lseek64, "lseek", off_t, (int a, off_t b, int c), (a, b, c))
WRAP(lstat64, "lstat", int, (text a, struct stat* b), (a, b))
WRAP(malloc, "malloc", void*, (size_t a), (a))
WRAP(mkdir, "mkdir", int, (text a, mode_t b), (a, b))
WRAP(open64, "open", int, (text a, int b, mode_t c), (a, b, c))
WRAP(openat64, "openat", int, (int a, text b, int c, mode_t d), (a, b, c, d))
WRAP(opendir, "opendir", DIR*, (text a), (a))
WRAP(read, "read", ssize_t, (int a, void* b, size_t c), (a, b, c))
WRAP(readdir64, "readdir", dirent*, (DIR* a), (a))
WRAP(readlinkat, "readlinkat", ssize_t, (int a, text b, char* c, size_t d), (a, b, c, d))
WRAP(realloc, "realloc", void*, (void* a, size_t b), (a, b))
WRAP(rename, "rename", int, (text a, text b), (a, b))
WRAP(stat64, "stat", int, (text a, struct stat* b), (a, b))
WRAP(symlink, "symlink", int, (text a, text b), (a, b))
WRAP(unlink, "unlink", int, (text a), (a))
WRAP(utimensat, "utimensat", int, (int a, text b, const timespec* c, int d), (a, b, c, d))
WRAP(write, "write", ssize_t, (int a, const void* b, size_t c), (a, b, c))
// clang-format on
