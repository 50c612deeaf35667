// A file's identity, mode and owner, in the words that the system's headers lack.
#pragma once

#include <sys/stat.h>

constexpr mode_t READ_BITS = S_IRUSR | S_IRGRP | S_IROTH;
constexpr mode_t WRITE_BITS = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t EXECUTE_BITS = S_IXUSR | S_IXGRP | S_IXOTH;
constexpr mode_t SET_ID_BITS = S_ISUID | S_ISGID;
constexpr mode_t SPECIAL_BITS = SET_ID_BITS | S_ISVTX;

// As an owner or a group: leave it as it is.
constexpr uid_t UNCHANGED_UID = static_cast<uid_t>(-1);
constexpr gid_t UNCHANGED_GID = static_cast<gid_t>(-1);

[[nodiscard]] inline bool same_inode(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}
