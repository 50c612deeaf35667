#include "lib/utimens-at.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/guards.h"
#include "lib/kernel-feature.h"
#include "lib/utimens.h"
#include "lib/working-directory.h"

namespace {

// What a name under /proc needs beyond the name that it stands for.
constexpr size_t PROC_PATH_OVERHEAD = sizeof "/proc/self/fd/-2147483648/";

// These may be the fault of the way through /proc rather than of the file.
constexpr std::array DOUBTFUL_ERRORS{EPERM, ENOENT, EACCES, ENOTDIR, ENOSYS, EOPNOTSUPP};

kernel_feature at_times_support = FEATURE_UNTRIED;
kernel_feature proc_fd_support = FEATURE_UNTRIED;

using time_setter = int (*)(const char* name, const timespec times[2]);

char* format_proc_path(std::span<char> buffer, int directory, const char* name) {
    snprintf(buffer.data(), buffer.size(), "/proc/self/fd/%d/%s", directory, name);
    return buffer.data();
}

// Going up from a descriptor's entry and down again works only if the entry acts as the directory.
bool proc_reaches_through_descriptors() {
    const unique_fd listing{
        open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)};
    constexpr char ROUND_TRIP[] = "../fd";
    std::array<char, PROC_PATH_OVERHEAD + sizeof ROUND_TRIP> probe;
    return listing && access(format_proc_path(probe, listing.get(), ROUND_TRIP), F_OK) == 0;
}

// The result, or nothing when another way should be tried.
std::optional<int> set_through_proc(time_setter set, int directory, const char* name,
                                    const timespec times[2]) {
    proc_path_buffer buffer;
    char* const path = proc_fd_path(buffer, directory, name);
    if (path == nullptr) {
        return std::nullopt;
    }
    const unique_malloc<char> allocated{path != buffer.data() ? path : nullptr};
    const int result = set(path, times);
    if (result != 0 && std::ranges::count(DOUBTFUL_ERRORS, errno) != 0) {
        return std::nullopt;
    }
    return result;
}

int set_from_inside(time_setter set, int directory, const char* name, const timespec times[2]) {
    saved_cwd start;
    if (cwd_save(start) != 0) {
        die_cannot_save_cwd(errno);
    }
    // The number was free, so the caller's descriptor was not open.
    if (directory >= 0 && directory == start.desc.get()) {
        errno = EBADF;
        return -1;
    }
    if (fchdir(directory) != 0) {
        return -1;
    }
    const int result = set(name, times);
    const saved_errno kept;
    if (cwd_restore(start) != 0) {
        die_cannot_restore_cwd(errno);
    }
    return result;
}

ptrdiff_t omitted_count(const timespec times[2]) {
    return times == nullptr
               ? 0
               : std::ranges::count(std::span{times, 2}, UTIME_OMIT, &timespec::tv_nsec);
}

int set_with_kernel_first(int directory, const char* name, const timespec times[2], int flags) {
    const int result = utimensat(directory, name, times, flags);
    // Some kernels have the call, but answer EINVAL to a flag or a placeholder that is valid.
    if (result == 0 || (errno != EINVAL && errno != ENOSYS)) {
        at_times_support = FEATURE_AVAILABLE;
        return result;
    }
    if (errno == ENOSYS) {
        at_times_support = FEATURE_MISSING;
    }
    return at_dir_fallback_times(directory, name, times, flags);
}

} // namespace

int utimensat_compat(int directory, const char* name, const timespec times[2], int flags) {
    if (at_times_support == FEATURE_MISSING) {
        return at_dir_fallback_times(directory, name, times, flags);
    }
    const ptrdiff_t omitted = omitted_count(times);
    if (omitted == 0) {
        return set_with_kernel_first(directory, name, times, flags);
    }
    // UTIME_OMIT is not trusted to the kernel: some file systems mishandle it.
    struct stat status {};
    if (fstatat(directory, name, &status, flags) != 0) {
        return -1;
    }
    if (omitted == 2) {
        return 0;
    }
    std::array filled{times[ACCESS_TIME], times[MODIFICATION_TIME]};
    fill_omitted_times(status, filled.data());
    return set_with_kernel_first(directory, name, filled.data(), flags);
}

int set_link_times_at(int directory, const char* name, const timespec times[2]) {
    return utimensat_compat(directory, name, times, AT_SYMLINK_NOFOLLOW);
}

int at_dir_fallback_times(int directory, const char* name, const timespec times[2], int flags) {
    if ((flags & ~AT_SYMLINK_NOFOLLOW) != 0) {
        errno = EINVAL;
        return -1;
    }
    const time_setter set = flags == AT_SYMLINK_NOFOLLOW ? set_link_times : set_file_times;
    if (directory == AT_FDCWD || name[0] == '/') {
        return set(name, times);
    }
    if (const std::optional<int> result = set_through_proc(set, directory, name, times)) {
        return *result;
    }
    return set_from_inside(set, directory, name, times);
}

char* proc_fd_path(proc_path_buffer& buffer, int directory, const char* name) {
    // With the directory before it, an empty name would come to mean the directory.
    if (name[0] == '\0') {
        buffer[0] = '\0';
        return buffer.data();
    }
    if (proc_fd_support == FEATURE_UNTRIED) {
        proc_fd_support = proc_reaches_through_descriptors() ? FEATURE_AVAILABLE : FEATURE_MISSING;
    }
    if (proc_fd_support == FEATURE_MISSING) {
        return nullptr;
    }
    const size_t size = strlen(name) + PROC_PATH_OVERHEAD;
    char* const path = size <= buffer.size() ? buffer.data() : static_cast<char*>(malloc(size));
    return path != nullptr ? format_proc_path({path, size}, directory, name) : nullptr;
}
