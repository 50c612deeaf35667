#include "src/install_compare.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/descriptors.h"
#include "lib/file-context.h"
#include "lib/file-status.h"
#include "lib/full-io.h"
#include "lib/guards.h"
#include "src/install_options.h"

namespace {

using compare_buffer = std::array<char, 4096>;

compare_buffer compare_buf_src;
compare_buffer compare_buf_dest;

bool is_plain_file(const char* name, struct stat& status) {
    return lstat(name, &status) == 0 && S_ISREG(status.st_mode) &&
           !has_special_bits(status.st_mode);
}

bool has_wanted_attributes(const struct stat& status) {
    return (status.st_mode & ALLPERMS) == file_mode &&
           status.st_uid == (target_uid != UNCHANGED_UID ? target_uid : getuid()) &&
           status.st_gid == (target_gid != UNCHANGED_GID ? target_gid : getgid());
}

// Leaves the destination's status behind, so that the reading can make sure it opens that file.
bool statuses_agree(const char* source, const char* dest, struct stat& dest_status) {
    struct stat source_status {};
    return is_plain_file(source, source_status) && is_plain_file(dest, dest_status) &&
           source_status.st_size == dest_status.st_size && has_wanted_attributes(dest_status);
}

bool contexts_agree(const char* source, const char* dest) {
    unique_context source_context;
    unique_context dest_context;
    return get_file_context(source, source_context) >= 0 &&
           get_file_context(dest, dest_context) >= 0 &&
           strcmp(source_context.get(), dest_context.get()) == 0;
}

// Less than a full buffer at the end of the file; nothing after an error.
std::optional<size_t> read_block(const unique_fd& file, compare_buffer& buffer) {
    const size_t count = read_fully(file.get(), buffer.data(), buffer.size());
    if (count < buffer.size() && errno != 0) {
        return std::nullopt;
    }
    return count;
}

// Whoever may write to the destination's directory can put a pipe or a link to a device in place of
// the file that was examined; opening such a thing may wait for ever, or do something of its own.
unique_fd open_examined(const char* name, const struct stat& examined) {
    unique_fd file{open_above_stdio(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    struct stat status {};
    if (file && (fstat(file.get(), &status) != 0 || !same_inode(status, examined))) {
        file.reset();
    }
    return file;
}

bool contents_agree(const char* source, const char* dest, const struct stat& dest_status) {
    const unique_fd source_file{open_above_stdio(source, O_RDONLY | O_CLOEXEC)};
    const unique_fd dest_file{source_file ? open_examined(dest, dest_status) : unique_fd{}};
    if (!dest_file) {
        return false;
    }
    for (;;) {
        const std::optional<size_t> count = read_block(source_file, compare_buf_src);
        if (!count || read_block(dest_file, compare_buf_dest) != count ||
            memcmp(compare_buf_src.data(), compare_buf_dest.data(), *count) != 0) {
            return false;
        }
        if (*count < compare_buf_src.size()) {
            return true;
        }
    }
}

} // namespace

bool has_special_bits(mode_t mode) {
    return (mode & SPECIAL_BITS) != 0;
}

bool needs_copy(const char* source, const char* dest, const copy_options& options) {
    const bool context_matters = selinux_on && options.keep_context;
    struct stat dest_status {};
    return has_special_bits(file_mode) || !statuses_agree(source, dest, dest_status) ||
           (context_matters && !contexts_agree(source, dest)) ||
           !contents_agree(source, dest, dest_status);
}
