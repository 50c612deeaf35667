#include "lib/chdir-long.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <climits>
#include <string_view>

#include <unistd.h>

#include "lib/guards.h"

namespace {

// The kernel takes names that are shorter than this.
constexpr size_t NAME_LIMIT = PATH_MAX;

// The length of the next piece to open; NAME_LIMIT or more when there is none that is short enough.
size_t next_piece_length(std::string_view rest) {
    const size_t leading_slashes = rest.find_first_not_of('/');
    if (leading_slashes == 2) {
        // A system may give "//name" a meaning of its own, so that is not taken apart.
        return rest.find('/', leading_slashes);
    }
    if (leading_slashes != 0) {
        return 1;
    }
    return rest.size() < NAME_LIMIT ? rest.size() : rest.rfind('/', NAME_LIMIT - 1);
}

bool walk_in_pieces(cdb& walk, std::string_view rest) {
    while (!rest.empty()) {
        const size_t length = next_piece_length(rest);
        if (length >= NAME_LIMIT) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::array<char, NAME_LIMIT> piece;
        *std::copy_n(rest.data(), length, piece.data()) = '\0';
        if (cdb_step_into(walk, piece.data()) != 0) {
            return false;
        }
        rest.remove_prefix(std::min(rest.find_first_not_of('/', length), rest.size()));
    }
    return true;
}

} // namespace

int chdir_long(const char* name) {
    if (chdir(name) == 0) {
        return 0;
    }
    // When a short name is too long, the fault is in one component, and pieces will not help.
    const std::string_view whole = name;
    if (errno != ENAMETOOLONG || whole.size() < NAME_LIMIT) {
        return -1;
    }
    cdb walk;
    const int result = walk_in_pieces(walk, whole) ? fchdir(walk.fd) : -1;
    cdb_free(walk);
    return result;
}

int cdb_step_into(cdb& walk, const char* name) {
    const int next =
        openat(walk.fd, name, O_RDONLY | O_DIRECTORY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (next < 0) {
        return -1;
    }
    cdb_free(walk);
    walk.fd = next;
    return 0;
}

void cdb_free(cdb& walk) {
    if (walk.fd >= 0) {
        const saved_errno kept;
        const bool close_fail = close(walk.fd) != 0;
        assert(!close_fail);
    }
    walk.fd = AT_FDCWD;
}
