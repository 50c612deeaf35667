/*
 * Reads symbolic links into buffers that grow until the value fits, and makes hard links to what a
 * symbolic link leads to. When the kernel refuses to follow links itself, that is remembered for
 * the whole process, and the chain is then walked link by link in user space. The walk relies on
 * errno from the reading routines to tell its end from a failure.
 */
#include "lib/links.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "lib/file-name.h"
#include "lib/guards.h"
#include "lib/kernel-feature.h"

namespace {

// Nearly every value is shorter, whatever a file system claims as the size of its links.
constexpr size_t USUAL_LENGTH = 1024;

constexpr int RESOLUTION_LIMIT = 20;

kernel_feature link_follow_state = FEATURE_UNTRIED;

// Leaves the value in `buffer` as a string. Fails with ERANGE when it may not have fitted.
bool read_value(int directory, const char* name, std::span<char> buffer) {
    const ssize_t result = readlinkat(directory, name, buffer.data(), buffer.size());
    if (result < 0) {
        return false;
    }
    const auto length = static_cast<size_t>(result);
    // `readlinkat` cuts a long value short without an error and adds no terminator. A full buffer
    // is therefore doubtful: 1024 bytes take values of up to 1023.
    if (length == buffer.size()) {
        errno = ERANGE;
        return false;
    }
    buffer[length] = '\0';
    return true;
}

struct buffer_growth {
    size_t first_size;
    size_t largest_size;
    int error_beyond;
};

char* read_value_growing(int directory, const char* name, const buffer_growth& growth) {
    // Sizes double up to the limit, such as 1025, 2050, 4100, and the largest is itself tried
    // before giving up.
    for (size_t size = growth.first_size;; size = std::min(2 * size, growth.largest_size)) {
        unique_malloc<char> buffer{static_cast<char*>(malloc(size))};
        if (!buffer) {
            return nullptr;
        }
        if (read_value(directory, name, {buffer.get(), size})) {
            return buffer.release();
        }
        if (errno != ERANGE) {
            return nullptr;
        }
        if (size == growth.largest_size) {
            errno = growth.error_beyond;
            return nullptr;
        }
    }
}

// The name that the link `name` leads to, from the same starting point as `name` itself.
unique_malloc<char> follow_once(int directory, const char* name) {
    unique_malloc<char> value{readlink_at_alloc(directory, name)};
    if (!value || *value == '/') {
        return value;
    }
    // A relative value counts from the directory that holds the link: "a/link" with the value "b"
    // leads to "a/b".
    const unique_malloc<char> parent{parent_dir_alloc(name)};
    return unique_malloc<char>{parent ? path_join(parent.get(), value.get()) : nullptr};
}

int follow_and_link(int source_directory, const char* source, int target_directory,
                    const char* target) {
    unique_malloc<char> followed;
    for (int resolutions = 0; resolutions < RESOLUTION_LIMIT; ++resolutions) {
        const char* const current = followed ? followed.get() : source;
        unique_malloc<char> next = follow_once(source_directory, current);
        if (!next) {
            // Reading something that is no symbolic link fails with EINVAL, which marks the end of
            // the chain. Every other error is passed on.
            const bool is_no_link = errno == EINVAL;
            return is_no_link ? linkat(source_directory, current, target_directory, target, 0) : -1;
        }
        // `current` may point into the old name, so that is replaced only after the next one has
        // been built.
        followed = std::move(next);
    }
    // Each round follows one link, and the last must already find the end. A chain of 19 links
    // works; one of 20 fails, as does a loop.
    errno = ELOOP;
    return -1;
}

} // namespace

char* read_link_alloc(const char* name, size_t expected_length) {
    return read_value_growing(AT_FDCWD, name,
                              {.first_size = std::min(expected_length, USUAL_LENGTH) + 1,
                               .largest_size = INT32_MAX,
                               .error_beyond = ENOMEM});
}

char* readlink_at_alloc(int directory, const char* name) {
    // The usual value needs just one allocation, of its exact length.
    std::array<char, USUAL_LENGTH> local;
    if (read_value(directory, name, local)) {
        return strdup(local.data());
    }
    if (errno != ERANGE) {
        return nullptr;
    }
    char* const roomy = read_value_growing(directory, name,
                                           {.first_size = 2 * USUAL_LENGTH,
                                            .largest_size = size_t{INT32_MAX} + 1,
                                            .error_beyond = ENAMETOOLONG});
    if (roomy == nullptr) {
        return nullptr;
    }
    auto* const exact = static_cast<char*>(realloc(roomy, strlen(roomy) + 1));
    // When shrinking fails, the larger block is still valid and holds the same string.
    return exact != nullptr ? exact : roomy;
}

int link_at_follow(int source_directory, const char* source, int target_directory,
                   const char* target, int flags) {
    if (flags == 0) {
        return linkat(source_directory, source, target_directory, target, 0);
    }
    if (flags != AT_SYMLINK_FOLLOW) {
        errno = EINVAL;
        return -1;
    }
    if (link_follow_state != FEATURE_MISSING) {
        const int result = linkat(source_directory, source, target_directory, target, flags);
        // Only EINVAL is taken as a refusal of the flag. Other failures, such as a missing source,
        // are genuine answers and must not lead to the fall-back.
        if (result == 0 || errno != EINVAL) {
            link_follow_state = FEATURE_AVAILABLE;
            return result;
        }
        link_follow_state = FEATURE_MISSING;
    }
    return follow_and_link(source_directory, source, target_directory, target);
}
