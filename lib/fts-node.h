// Inside the walker: nodes, their status, and lists of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/fts.h"
#include "lib/guards.h"

// A node one level below `parent`, or the roots' parent when that is null. Null for want of memory.
[[nodiscard]] FTSENT* fts_node_new(FTS& walk, FTSENT* parent, std::string_view name);

// These also close whatever the nodes hold open, and keep errno.
void fts_node_free(FTSENT* node);
void fts_node_list_free(FTSENT* list);

// Neither minds when there is nothing to close.
void fts_close_stream(FTSENT& node);
void fts_close_symfd(FTSENT& node);

void fts_set_flag(FTSENT& node, uint16_t flag, bool on);

// The next sibling, or after the last one the parent. From the current node on, this leads through
// every node that the walk owns except those of fts_child.
[[nodiscard]] FTSENT* fts_next_owned(const FTSENT& node);

// Examines the file, reached from `directory`, and returns its kind. A symbolic link is followed
// when `follow` or the options say so.
[[nodiscard]] fts_kind fts_stat_node(int directory, int options, FTSENT& node, bool follow);

// Puts that off: makes the node FTS_NSOK, with one of the two FTS_STAT_ markers.
void fts_defer_stat(FTSENT& node, off_t marker);

// Sets fts_subdirs_left from the link count in the directory's status.
void fts_expect_subdirs(int options, FTSENT& directory);

// Ends the walk for good, with errno as the error of the current node. Returns null.
FTSENT* fts_halt(FTS& walk);

// Siblings that are being collected.
struct fts_node_list {
    owned<FTSENT, fts_node_list_free> first;
    FTSENT* last = nullptr;
    size_t count = 0;
};

void fts_append_node(fts_node_list& list, FTSENT& node);

// Returns the nodes, which the list gives up, in the order of `compare`. When that is null, or
// there is no memory to sort them in, they come as they are.
[[nodiscard]] FTSENT* fts_sort_nodes(FTS& walk, fts_node_list list, fts_comparator compare);

[[nodiscard]] int fts_compare_inode(const FTSENT** a, const FTSENT** b);
