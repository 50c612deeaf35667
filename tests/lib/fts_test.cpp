#include <dlfcn.h>

#include <gtest/gtest.h>

#include "lib/xfts.h"
#include "tests/lib/fts-fixture.h"
#include "tests/support/intercept.h"

namespace {

using walker = in_scratch_directory;
using any_walk = in_every_physical_walk;
INSTANTIATE_TEST_SUITE_P(, any_walk, physical_walks());

// Shared libraries, the sanitizers' among them, may have functions of these names.
TEST_F(walker, the_functions_under_test_are_ours) {
    const auto object_of = [](auto* function) {
        Dl_info found{};
        dladdr(reinterpret_cast<void*>(function), &found);
        return found.dli_fbase;
    };
    for (const void* object : {object_of(fts_open), object_of(fts_read), object_of(fts_children),
                               object_of(fts_set), object_of(fts_close)}) {
        EXPECT_EQ(object, object_of(xfts_open));
    }
    const unique_walk walk = open_walk({"."}, FTS_PHYSICAL);
    EXPECT_EQ(fts_read(walk.get())->fts_walker, walk.get());
}

TEST_P(any_walk, visits_directories_before_and_after_their_contents) {
    make_tree({"a/empty/", "a/sub/f", "a/link>sub", "z"});
    ASSERT_EQ(mkfifo("a/pipe", 0600), 0);
    for (const int laziness : {0, FTS_LAZY_STAT}) {
        const unique_walk walk = open_walk({"z", "none", "a", ""}, options(laziness));
        EXPECT_EQ(trace(walk), "NS  ENOENT, D a, D a/empty, DP a/empty, SL a/link, DEFAULT a/pipe, "
                               "D a/sub, F a/sub/f, DP a/sub, DP a, NS none ENOENT, F z, end");
        EXPECT_EQ(trace(walk), "end");
        EXPECT_EQ(children(*walk), "");
    }
}

TEST_P(any_walk, without_a_comparator_roots_come_as_given) {
    make_tree({"a/f", "z"});
    EXPECT_EQ(trace(open_walk({"z", "a//", "a"}, options(), nullptr)),
              "F z, D a/, F a/f, DP a/, D a, F a/f, DP a, end");
    EXPECT_EQ(trace(open_walk({}, options())), "end");
}

TEST_P(any_walk, dots_are_visited_on_request_and_never_entered) {
    make_tree({"f"});
    EXPECT_EQ(trace(open_walk({"."}, options(FTS_SEEDOT))),
              "D ., DOT ./., DOT ./.., F ./f, DP ., end");
}

TEST_P(any_walk, a_link_among_the_roots_is_followed_on_request) {
    make_tree({"a/inner>.", "link>a", "loose>none"});
    EXPECT_EQ(trace(open_walk({"link", "loose"}, options())), "SL link, SL loose, end");
    EXPECT_EQ(trace(open_walk({"link", "loose"}, options(FTS_COMFOLLOW))),
              "D link, SL link/inner, DP link, SLNONE loose, end");
}

TEST_P(any_walk, can_be_closed_at_any_visit) {
    make_tree({"a/b/c/d/e/f/g/file", "a/b/z", "z/"});
    for (int visits = 0; visits <= 18; ++visits) {
        unique_walk walk = open_walk({"a", "z"}, options());
        for (int visit = 0; visit < visits; ++visit) {
            ASSERT_NE(fts_read(walk.get()), nullptr);
        }
        children(*walk);
        EXPECT_EQ(fts_close(walk.release()), 0);
        ASSERT_EQ(fs::current_path(), root);
    }
}

TEST_F(walker, goes_deeper_than_a_path_can_reach) {
    constexpr size_t DEPTH = 60;
    const std::string name(200, 'd');
    for (size_t level = 0; level < DEPTH; ++level) {
        make_tree({name + "/", "z"});
        fs::current_path(name);
    }
    fs::current_path(root);
    std::string path = ".";
    std::string down = "D ., ";
    std::string up = "DP ., end";
    for (size_t level = 0; level < DEPTH; ++level) {
        up = "DP " + path + "/" + name + ", F " + path + "/z, " + up;
        path += "/" + name;
        down += "D " + path + ", ";
    }
    EXPECT_TRUE(trace(open_walk({"."}, FTS_PHYSICAL)) == down + up);
    {
        const auto cannot_grow = failing_call("realloc", ENOMEM, {.after = 1});
        EXPECT_TRUE(trace(open_walk({"."}, FTS_PHYSICAL)).ends_with(name + ", ENOMEM"));
    }
    const auto never_moves = failing_call("fchdir", EPERM);
    EXPECT_TRUE(trace(open_walk({"."}, FTS_PHYSICAL | FTS_FD_RELATIVE)) == down + up);
}

TEST_F(walker, a_root_is_named_by_its_last_component) {
    const struct {
        const char *given, *path, *name;
        int options;
    } cases[] = {
        {"a/b", "a/b", "b", 0}, {"a///", "a/", "", 0}, {"///", "/", "/", 0},
        {"//", "//", "", 0},    {"/a", "/a", "a", 0},  {"a///", "a///", "", FTS_KEEP_NAMES},
    };
    for (const auto& [given, path, name, options] : cases) {
        const unique_walk walk = open_walk({given}, FTS_PHYSICAL | options);
        const FTSENT& node = *fts_read(walk.get());
        EXPECT_STREQ(node.fts_accpath, path);
        EXPECT_STREQ(node.fts_name, name);
        EXPECT_EQ(node.fts_namelen, strlen(name));
    }
}

TEST_F(walker, a_logical_walk_follows_every_link_and_stops_at_cycles) {
    make_tree({"a/b/up>..", "a/loop>loop", "a/loose>none", "a/twin>b"});
    const auto names_the_ancestor = [](FTS&, FTSENT& node) {
        EXPECT_EQ(node.fts_cycle, node.fts_parent->fts_parent);
        EXPECT_EQ(node.fts_level, 2);
    };
    EXPECT_EQ(
        trace(open_walk({"a"}, FTS_LOGICAL | FTS_FD_RELATIVE), {{"DC a/b/up", names_the_ancestor}}),
        "D a, D a/b, DC a/b/up, DP a/b, NS a/loop ELOOP, SLNONE a/loose, "
        "D a/twin, DC a/twin/up, DP a/twin, DP a, end");
}

TEST_F(walker, can_stay_on_the_device_of_each_root) {
    make_tree({"a/b/f", "a/other>/proc"});
    EXPECT_EQ(
        trace(open_walk({"/proc", "a"}, FTS_LOGICAL | FTS_XDEV), {{"D /proc", instruct(FTS_SKIP)}}),
        "D /proc, DP /proc, D a, D a/b, F a/b/f, DP a/b, D a/other, DP a/other, DP a, end");
}

TEST_F(walker, its_descriptors_close_on_exec_and_can_spare_access_times) {
    make_tree({"a/b/f"});
    const auto inspect = [](FTS& walk, FTSENT&) {
        for (const int fd : {walk.fts_dir_fd, walk.fts_fd_cache.data[walk.fts_fd_cache.front]}) {
            EXPECT_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC);
            EXPECT_NE(fcntl(fd, F_GETFL) & O_NOATIME, 0);
        }
    };
    const char* const names[] = {"a", nullptr};
    const unique_walk walk{xfts_open(names, FTS_PHYSICAL | FTS_NO_ATIME_UPDATE, nullptr)};
    const auto opens = counted_call("openat");
    EXPECT_EQ(trace(walk, {{"F a/b/f", inspect}}), "D a, D a/b, F a/b/f, DP a/b, DP a, end");
    EXPECT_EQ(opens.count(), 2) << "the way back was not remembered";
}

TEST_F(walker, refuses_bad_arguments) {
    for (const int options : {0, FTS_NOCHDIR, FTS_PHYSICAL | FTS_NAMEONLY, FTS_LOGICAL | INT_MIN,
                              FTS_LOGICAL | FTS_NOCHDIR | FTS_FD_RELATIVE}) {
        errno = 0;
        EXPECT_FALSE(open_walk({"."}, options));
        EXPECT_EQ(errno, EINVAL) << options;
    }
    const unique_walk walk = open_walk({"."}, FTS_PHYSICAL | FTS_WHITEOUT);
    EXPECT_EQ(children(*walk, 1), "EINVAL");
    errno = 0;
    EXPECT_EQ(fts_set(walk.get(), walk->fts_cur, 5), 1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(walker, our_opener_never_fails) {
    const char* const names[] = {".", nullptr};
    EXPECT_DEATH(fts_close(xfts_open(names, FTS_PHYSICAL | FTS_NOCHDIR, nullptr)),
                 R"(lib/xfts.cpp.*\(\*__errno_location \(\)\) != 22)");
    EXPECT_EXIT(
        {
            const auto failure = failing_call("calloc", ENOMEM);
            fts_close(xfts_open(names, FTS_PHYSICAL, nullptr));
        },
        testing::ExitedWithCode(1), "memory exhausted");
}

TEST_F(walker, a_cycle_deserves_a_warning_unless_a_link_was_followed) {
    const struct {
        int options;
        bool at_root, below;
    } cases[] = {
        {FTS_PHYSICAL, true, true},
        {FTS_PHYSICAL | FTS_COMFOLLOW, false, true},
        {FTS_LOGICAL, false, false},
    };
    make_tree({"a/"});
    for (const auto& [options, at_root, below] : cases) {
        const unique_walk walk = open_walk({"."}, options);
        EXPECT_EQ(fts_cycle_warning_needed(*walk, *fts_read(walk.get())), at_root);
        EXPECT_EQ(fts_cycle_warning_needed(*walk, *fts_read(walk.get())), below);
    }
}

} // namespace
