// How a walk saves memory and system calls: batches, inode order, and files left unexamined.
#include <algorithm>

#include <linux/magic.h>
#include <sys/statfs.h>

#include <gmock/gmock.h>

#include "tests/lib/fts-fixture.h"
#include "tests/support/intercept.h"

namespace {

using testing::ElementsAre;

constexpr int BY_DESCRIPTOR = FTS_PHYSICAL | FTS_FD_RELATIVE;

// What the file system under the test pretends to be.
struct disguise {
    int type = EXT4_SUPER_MAGIC;
    bool tells_entry_types = true;
} file_system;

} // namespace

extern "C" {
dirent* __real_readdir64(DIR* stream);
dirent* __wrap_readdir64(DIR* stream);
int __wrap_fstatfs64(int fd, struct statfs* status);

dirent* __wrap_readdir64(DIR* stream) {
    dirent* const entry = __real_readdir64(stream);
    if (entry != nullptr && !file_system.tells_entry_types) {
        entry->d_type = DT_UNKNOWN;
    }
    return entry;
}

int __wrap_fstatfs64(int /*fd*/, struct statfs* status) {
    status->f_type = file_system.type;
    return intercepted_call::fails("fstatfs") ? -1 : 0;
}
}

namespace {

class walk_economy : public in_scratch_directory {
protected:
    walk_economy() {
        file_system = {};
        make_tree({"big/", "0", "1", "2", "3", "4", "5", "6"});
    }

    // Links are much quicker to make than files.
    void fill_to(size_t count) {
        for (; entries_ < count; ++entries_) {
            const std::string name = "big/" + std::to_string(entries_);
            ASSERT_EQ(link(std::to_string(entries_ % 7).c_str(), name.c_str()), 0);
        }
    }

    // A walk that has just made its first visit to the big directory.
    static unique_walk at_big(int options, fts_comparator compare = nullptr) {
        unique_walk walk = open_walk({"big"}, options | FTS_NOSTAT | FTS_LAZY_STAT, compare);
        EXPECT_EQ(describe(*fts_read(walk.get())), "D big");
        return walk;
    }

    std::vector<size_t> batch_sizes(const unique_walk& walk) const {
        std::vector<size_t> sizes;
        std::vector<bool> seen(entries_);
        size_t size = 0;
        const FTSENT* node = nullptr;
        while ((node = fts_read(walk.get()))->fts_level == 1) {
            seen[std::stoul(node->fts_path + strlen("big/"))] = true;
            if (++size; node->fts_link == nullptr) {
                sizes.push_back(std::exchange(size, 0));
            }
        }
        EXPECT_EQ(describe(*node), "DP big");
        EXPECT_EQ(std::ranges::count(seen, false), 0);
        return sizes;
    }

    static bool comes_in_inode_order(int options) {
        const unique_walk walk = at_big(options);
        std::vector<ino_t> inodes;
        for (const FTSENT* node = fts_read(walk.get()); node != nullptr; node = node->fts_link) {
            inodes.push_back(node->fts_stat_buf.st_ino);
        }
        return std::ranges::is_sorted(inodes);
    }

private:
    size_t entries_ = 0;
};

TEST_F(walk_economy, only_an_unsorted_unlisted_walk_reads_in_batches) {
    fill_to(100000);
    EXPECT_THAT(batch_sizes(at_big(FTS_PHYSICAL)), ElementsAre(100000));
    fill_to(100002);
    EXPECT_THAT(batch_sizes(at_big(BY_DESCRIPTOR)), ElementsAre(100000, 2));
    EXPECT_THAT(batch_sizes(at_big(FTS_PHYSICAL, by_name)), ElementsAre(100002));

    const unique_walk listed = at_big(FTS_PHYSICAL | FTS_NOCHDIR);
    EXPECT_NE(fts_children(listed.get(), 0), nullptr);
    EXPECT_THAT(batch_sizes(listed), ElementsAre(100002));

    // The fixture notices if closing the walk leaves this stream open.
    const unique_walk closed_midway = at_big(BY_DESCRIPTOR);
    EXPECT_NE(fts_read(closed_midway.get())->fts_parent->fts_dir_stream, nullptr);
}

TEST_F(walk_economy, a_large_directory_on_a_disk_comes_in_inode_order) {
    fill_to(10000);
    EXPECT_FALSE(comes_in_inode_order(BY_DESCRIPTOR));
    fill_to(10001);
    EXPECT_TRUE(comes_in_inode_order(BY_DESCRIPTOR));
    EXPECT_FALSE(comes_in_inode_order(FTS_PHYSICAL));
    for (const int type : {TMPFS_MAGIC, NFS_SUPER_MAGIC}) {
        file_system.type = type;
        EXPECT_FALSE(comes_in_inode_order(BY_DESCRIPTOR));
    }
}

TEST_F(walk_economy, a_file_whose_type_is_known_need_not_be_examined) {
    make_tree({"a/b/f", "a/l>b"});
    const auto knows_the_type = [&](FTS&, FTSENT& node) {
        EXPECT_EQ(node.fts_stat_buf.st_mode, S_IFLNK);
        EXPECT_EQ(node.fts_stat_buf.st_size, FTS_STAT_NOT_NEEDED);
    };
    EXPECT_EQ(trace(open_walk({"a"}, BY_DESCRIPTOR | FTS_NOSTAT | FTS_LAZY_STAT),
                    {{"NSOK a/l", knows_the_type}}),
              "D a, D a/b, NSOK a/b/f, DP a/b, NSOK a/l, DP a, end");
    EXPECT_EQ(trace(open_walk({"a"}, FTS_LOGICAL | FTS_NOSTAT | FTS_LAZY_STAT)),
              "D a, D a/b, F a/b/f, DP a/b, D a/l, F a/l/f, DP a/l, DP a, end");
}

TEST_F(walk_economy, where_link_counts_are_exact_files_after_the_last_subdirectory_need_not_be) {
    make_tree({"a/1", "a/2/f", "a/3"});
    file_system.tells_entry_types = false;
    const auto walk_with = [](int options) {
        // Not every file system that a test runs on keeps link counts.
        const auto expecting = [](int count) {
            return [=](FTS&, FTSENT& node) {
                if (node.fts_stat_buf.st_nlink == 1) {
                    node.fts_subdirs_left = count;
                }
            };
        };
        return trace(open_walk({"a"}, options | FTS_LAZY_STAT),
                     {{"D a", expecting(1)}, {"D a/2", expecting(0)}});
    };
    const std::string all_examined = "D a, F a/1, D a/2, F a/2/f, DP a/2, F a/3, DP a, end";
    EXPECT_EQ(walk_with(BY_DESCRIPTOR | FTS_NOSTAT), all_examined);

    file_system.type = REISERFS_SUPER_MAGIC;
    const auto questions = counted_call("fstatfs");
    EXPECT_EQ(walk_with(BY_DESCRIPTOR), all_examined);
    EXPECT_EQ(walk_with(FTS_PHYSICAL | FTS_NOSTAT), all_examined);
    EXPECT_EQ(walk_with(BY_DESCRIPTOR | FTS_NOSTAT),
              "D a, F a/1, D a/2, NSOK a/2/f, DP a/2, NSOK a/3, DP a, end");
    EXPECT_EQ(questions.count(), 1);
}

} // namespace
