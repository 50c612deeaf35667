/*
 * Creates, examines, links, sorts and frees the nodes of a walk. A node is one block of memory
 * with its name at the end, and owns its stream and fts_symfd, while fts_path is borrowed from the
 * walk. Siblings are chained through fts_link: fts_append_node collects them in a list that owns
 * them, and fts_sort_nodes takes them out of it and returns the bare chain. The array used for
 * sorting stays with the walk for the next directory.
 */
#include "lib/fts-node.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>

#include <fcntl.h>

namespace {

constexpr size_t SORT_ARRAY_SLACK = 40;

// A directory's own name and its "." link to it, and so does the ".." of each subdirectory.
constexpr int LINKS_OF_A_LEAF = 2;

bool follows_links(int options, const FTSENT& node) {
    return (options & FTS_LOGICAL) != 0 ||
           ((options & FTS_COMFOLLOW) != 0 && node.fts_level == FTS_ROOTLEVEL);
}

// A root given as "." or ".." is an FTS_D like any other directory, or it could not be walked.
fts_kind kind_of(const FTSENT& node) {
    const std::string_view name{node.fts_name, node.fts_namelen};
    switch (node.fts_stat_buf.st_mode & S_IFMT) {
    case S_IFDIR:
        return node.fts_level != FTS_ROOTLEVEL && (name == "." || name == "..") ? FTS_DOT : FTS_D;
    case S_IFLNK:
        return FTS_SL;
    case S_IFREG:
        return FTS_F;
    default:
        return FTS_DEFAULT;
    }
}

// The old contents are not needed, so the array is replaced rather than copied. Sorting 100 nodes
// makes room for 140, which then serves any directory up to that size. On failure the capacity
// drops to 0, so that no later call relies on the null array.
bool reserve_sort_array(FTS& walk, size_t count) {
    if (count <= walk.fts_nitems) {
        return true;
    }
    free(walk.fts_array);
    const size_t capacity = count + SORT_ARRAY_SLACK;
    walk.fts_array = static_cast<FTSENT**>(calloc(capacity, sizeof(void*)));
    walk.fts_nitems = walk.fts_array != nullptr ? capacity : 0;
    return walk.fts_array != nullptr;
}

// `compare` points to the function pointer, since a function pointer itself need not fit a void*.
int call_comparator(const void* a, const void* b, void* compare) {
    const FTSENT* first = *static_cast<const FTSENT* const*>(a);
    const FTSENT* second = *static_cast<const FTSENT* const*>(b);
    return (*static_cast<fts_comparator*>(compare))(&first, &second);
}

} // namespace

FTSENT* fts_node_new(FTS& walk, FTSENT* parent, std::string_view name) {
    // The zeroed memory also terminates the name: "abc" takes four bytes, of which only three are
    // copied.
    auto* const node = static_cast<FTSENT*>(calloc(1, sizeof(FTSENT) + name.size() + 1));
    if (node == nullptr) {
        return nullptr;
    }
    node->fts_walker = &walk;
    node->fts_parent = parent;
    node->fts_level = parent != nullptr ? parent->fts_level + 1 : FTS_ROOTPARENTLEVEL;
    node->fts_namelen = name.size();
    std::ranges::copy(name, &node->fts_name[0]);
    // fts_path_grow tells by this very address that the access path is not in the shared buffer.
    node->fts_accpath = node->fts_name;
    node->fts_path = walk.fts_path;
    // 0 would be a valid descriptor, which fts_close_symfd would then close.
    node->fts_symfd = -1;
    node->fts_instr = FTS_NOINSTR;
    return node;
}

void fts_node_free(FTSENT* node) {
    const unique_malloc<FTSENT> memory{node};
    fts_close_stream(*node);
    fts_close_symfd(*node);
}

void fts_node_list_free(FTSENT* list) {
    while (list != nullptr) {
        // The link is read before the node that holds it is freed.
        fts_node_free(std::exchange(list, list->fts_link));
    }
}

void fts_close_stream(FTSENT& node) {
    const unique_dir stream{std::exchange(node.fts_dir_stream, nullptr)};
}

void fts_close_symfd(FTSENT& node) {
    const unique_fd way_back{std::exchange(node.fts_symfd, -1)};
    // take_way_back uses fts_symfd whenever this flag is set, so the two must go together.
    fts_set_flag(node, FTS_SYMFOLLOW, false);
}

void fts_set_flag(FTSENT& node, uint16_t flag, bool on) {
    node.fts_flags = static_cast<uint16_t>(on ? node.fts_flags | flag : node.fts_flags & ~flag);
}

FTSENT* fts_next_owned(const FTSENT& node) {
    return node.fts_link != nullptr ? node.fts_link : node.fts_parent;
}

// The caller has to store the result in fts_info; only fts_errno and the status are set here.
fts_kind fts_stat_node(int directory, int options, FTSENT& node, bool follow) {
    struct stat& status = node.fts_stat_buf;
    const int flags = follow || follows_links(options, node) ? 0 : AT_SYMLINK_NOFOLLOW;
    if (fstatat(directory, node.fts_accpath, &status, flags) == 0) {
        if (S_ISDIR(status.st_mode)) {
            fts_expect_subdirs(options, node);
        }
        return kind_of(node);
    }
    const int error = errno;
    // Following failed, but if the link itself can be examined it merely points nowhere. The node
    // then keeps the status of the link, and this counts as no error.
    if (flags == 0 && error == ENOENT &&
        fstatat(directory, node.fts_accpath, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = 0;
        return FTS_SLNONE;
    }
    node.fts_errno = error;
    status = {};
    return FTS_NS;
}

void fts_defer_stat(FTSENT& node, off_t marker) {
    node.fts_info = FTS_NSOK;
    // The size means nothing until the file is examined, so the marker can wait there.
    node.fts_stat_buf.st_size = marker;
}

void fts_expect_subdirs(int options, FTSENT& directory) {
    // Where "." and ".." are visited, they count as two subdirectories more.
    const int unvisited = (options & FTS_SEEDOT) != 0 ? 0 : LINKS_OF_A_LEAF;
    // A link count of 5 means 3 subdirectories. A file system that reports 1 for every directory
    // gives -1, which is not mistaken for the 0 of a leaf.
    directory.fts_subdirs_left = static_cast<int>(directory.fts_stat_buf.st_nlink) - unvisited;
}

// errno must still be that of the failure, and fts_cur must be set.
FTSENT* fts_halt(FTS& walk) {
    walk.fts_options |= FTS_HALTED;
    walk.fts_cur->fts_info = FTS_ERR;
    walk.fts_cur->fts_errno = errno;
    return nullptr;
}

// The node's own fts_link must be null, as fts_node_new leaves it, since it becomes the end of the
// chain.
void fts_append_node(fts_node_list& list, FTSENT& node) {
    if (list.last == nullptr) {
        list.first.reset(&node);
    } else {
        list.last->fts_link = &node;
    }
    list.last = &node;
    ++list.count;
}

FTSENT* fts_sort_nodes(FTS& walk, fts_node_list list, fts_comparator compare) {
    FTSENT* first = list.first.release();
    if (compare == nullptr || list.count < 2 || !reserve_sort_array(walk, list.count)) {
        return first;
    }
    const std::span<FTSENT*> nodes{walk.fts_array, list.count};
    for (FTSENT*& node : nodes) {
        node = std::exchange(first, first->fts_link);
    }
    // Unlike std::sort, this stays inside the array when the caller's order contradicts itself.
    qsort_r(nodes.data(), nodes.size(), sizeof(void*), call_comparator, &compare);
    for (size_t i = 1; i < nodes.size(); ++i) {
        nodes[i - 1]->fts_link = nodes[i];
    }
    // The last node still has its old link. If A, B, C became C, A, B, then B would lead back to C
    // and the chain would never end.
    nodes.back()->fts_link = nullptr;
    return nodes.front();
}

int fts_compare_inode(const FTSENT** a, const FTSENT** b) {
    const ino_t first = (*a)->fts_stat_buf.st_ino;
    const ino_t second = (*b)->fts_stat_buf.st_ino;
    // A difference of inode numbers could wrap or lose its upper bits in an int. Here 5 against 3
    // gives 1 - 0, and equal numbers give 0.
    return static_cast<int>(first > second) - static_cast<int>(first < second);
}
