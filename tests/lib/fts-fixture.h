// What the tests of the directory walker share: small trees, and walks written out as text.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "lib/fts.h"
#include "lib/guards.h"
#include "tests/support/scratch.h"

using unique_walk = owned<FTS, fts_close>;

// What a test does on coming to a visit, by the text of that visit. Each happens once.
using walk_script = std::map<std::string, std::function<void(FTS&, FTSENT&)>>;

// "a/" is a directory, "a/f" a file, and "a/l>f" a symbolic link. Parents are made as needed.
inline void make_tree(std::initializer_list<std::string> entries) {
    for (const std::string& entry : entries) {
        const size_t arrow = entry.find('>');
        const fs::path name = entry.substr(0, arrow);
        fs::create_directories("." / name.parent_path());
        if (arrow != std::string::npos) {
            fs::create_symlink(entry.substr(arrow + 1), name);
        } else if (name.has_filename()) {
            write_file(name);
        }
    }
}

inline int by_name(const FTSENT** a, const FTSENT** b) {
    return strcmp((*a)->fts_name, (*b)->fts_name);
}

inline unique_walk open_walk(std::vector<const char*> names, int options,
                             fts_comparator compare = by_name) {
    names.push_back(nullptr);
    return unique_walk{fts_open(names.data(), options, compare)};
}

inline auto instruct(int instruction) {
    return [=](FTS& walk, FTSENT& node) { EXPECT_EQ(fts_set(&walk, &node, instruction), 0); };
}

// As in "F a/f" or "DNR a EACCES".
inline std::string describe(const FTSENT& node) {
    static const char* const KINDS[] = {"?",   "D", "DC",   "DEFAULT", "DNR",  "DOT", "DP",
                                        "ERR", "F", "INIT", "NS",      "NSOK", "SL",  "SLNONE"};
    const std::string text = std::string{KINDS[node.fts_info]} + " " + node.fts_path;
    return node.fts_errno != 0 ? text + " " + strerrorname_np(node.fts_errno) : text;
}

// Callers act on fts_accpath, so it must reach the very file that the node describes.
inline void expect_reachable(const FTS& walk, const FTSENT& node) {
    EXPECT_EQ(node.fts_path, walk.fts_path);
    EXPECT_EQ(node.fts_pathlen, strlen(node.fts_path));
    if (node.fts_info == FTS_F || node.fts_info == FTS_D || node.fts_info == FTS_DP) {
        struct stat status {};
        EXPECT_EQ(fstatat(walk.fts_dir_fd, node.fts_accpath, &status, 0), 0) << describe(node);
        EXPECT_EQ(status.st_ino, node.fts_stat_buf.st_ino) << describe(node);
    }
}

// The rest of the walk's visits, and then "end" or the error that stopped it.
inline std::string trace(const unique_walk& walk, walk_script script = {}) {
    std::string visits;
    errno = EDOM;
    while (FTSENT* const node = fts_read(walk.get())) {
        expect_reachable(*walk, *node);
        visits += describe(*node) + ", ";
        if (const auto step = script.extract(describe(*node))) {
            step.mapped()(*walk, *node);
        }
        errno = EDOM;
    }
    return visits + (errno == 0 ? "end" : strerrorname_np(errno));
}

// The names that fts_children lists, or its error.
inline std::string children(FTS& walk, int option = 0) {
    errno = EDOM;
    const FTSENT* node = fts_children(&walk, option);
    std::string names = node == nullptr && errno != 0 ? strerrorname_np(errno) : "";
    for (; node != nullptr; node = node->fts_link) {
        names += node->fts_name + std::string{node->fts_link != nullptr ? " " : ""};
    }
    return names;
}

// Runs a test with each way of reaching files and each way of noticing cycles.
class in_every_physical_walk : public in_scratch_directory,
                               public testing::WithParamInterface<int> {
protected:
    ~in_every_physical_walk() override { EXPECT_EQ(fs::current_path(), root); }

    static int options(int more = 0) { return FTS_PHYSICAL | GetParam() | more; }
};

inline auto physical_walks() {
    return testing::Values(0, FTS_NOCHDIR, FTS_FD_RELATIVE, FTS_HASH_CYCLES,
                           FTS_HASH_CYCLES | FTS_NOCHDIR, FTS_HASH_CYCLES | FTS_FD_RELATIVE);
}
