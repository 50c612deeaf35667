/*
 * Maintains the path buffer that the nodes of a walk share. fts_path_start fills it with a root;
 * fts_path_append and fts_path_cut then change only its tail, relying on the lengths stored in the
 * nodes. When fts_path_grow moves the buffer, it redirects the nodes that point into it.
 */
#include "lib/fts-path.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "lib/fts-node.h"

namespace {

constexpr size_t PATH_SLACK = 256;

} // namespace

bool fts_path_grow(FTS& walk, size_t more, FTSENT* nodes) {
    // Subtracting on this side keeps the test itself from overflowing.
    if (more > SIZE_MAX - PATH_SLACK - walk.fts_pathlen) {
        errno = ENAMETOOLONG;
        return false;
    }
    const size_t size = walk.fts_pathlen + more + PATH_SLACK;
    auto* const path = static_cast<char*>(realloc(walk.fts_path, size));
    if (path == nullptr) {
        return false;
    }
    walk.fts_path = path;
    walk.fts_pathlen = size;
    for (FTSENT* node = nodes; node != nullptr; node = fts_next_owned(*node)) {
        node->fts_path = path;
        // An access path that is not the node's own name is the buffer, whose old address is no
        // longer valid.
        if (node->fts_accpath != node->fts_name) {
            node->fts_accpath = path;
        }
    }
    return true;
}

size_t fts_path_prefix_length(const FTS& walk, const FTSENT& directory) {
    const std::string_view path{walk.fts_path, directory.fts_pathlen};
    // Entries of "/usr" begin at 5, those of "/" at 1, as its slash already separates them.
    return path.ends_with('/') ? path.size() : path.size() + 1;
}

void fts_path_start(FTS& walk, FTSENT& root) {
    memcpy(walk.fts_path, root.fts_name, root.fts_namelen + 1);
    root.fts_pathlen = root.fts_namelen;
    root.fts_accpath = walk.fts_path;

    const std::string_view path{walk.fts_path, root.fts_pathlen};
    const size_t last_slash = path.rfind('/');
    if (last_slash != std::string_view::npos && path != "/") {
        // For "/usr/lib" the last slash is at 4, which leaves 8 - 5 = 3 characters, "lib".
        root.fts_namelen = path.size() - (last_slash + 1);
        memcpy(root.fts_name, &walk.fts_path[last_slash + 1], root.fts_namelen + 1);
    }
}

void fts_path_append(FTS& walk, const FTSENT& node) {
    // With "lib" in "/usr" this is 8 - 3 = 5, so the slash goes to 4. A node below "/" just
    // rewrites the slash that is there.
    const size_t prefix_length = node.fts_pathlen - node.fts_namelen;
    walk.fts_path[prefix_length - 1] = '/';
    memcpy(&walk.fts_path[prefix_length], node.fts_name, node.fts_namelen + 1);
}

void fts_path_cut(FTS& walk, const FTSENT& node) {
    walk.fts_path[node.fts_pathlen] = '\0';
}
