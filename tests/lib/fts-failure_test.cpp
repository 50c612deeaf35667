// Whatever goes wrong, a walk says so, and never passes part of a tree off as the whole.
#include <gmock/gmock.h>

#include "tests/lib/fts-fixture.h"
#include "tests/support/intercept.h"
#include "tests/support/outcome.h"

namespace {

using walk_failure = in_scratch_directory;
using any_walk_failure = in_every_physical_walk;
INSTANTIATE_TEST_SUITE_P(, any_walk_failure, physical_walks());

// In these, a directory that stayed among the active ones would come back as a cycle.
TEST_P(any_walk_failure, a_directory_that_cannot_be_opened_has_no_contents) {
    const as_ordinary_user user;
    make_tree({"a/f"});
    ASSERT_EQ(chmod("a", 0300), 0);
    const auto list = [](FTS& walk, FTSENT&) { EXPECT_EQ(children(walk), "EACCES"); };
    EXPECT_EQ(trace(open_walk({"a", "a"}, options()), {{"D a", list}}),
              "D a, DNR a EACCES, D a, DNR a EACCES, end");
}

TEST_P(any_walk_failure, a_failed_read_is_not_the_end_of_the_directory) {
    make_tree({"a/f"});
    const std::pair<int, const char*> cases[] = {
        {0, "D a, ERR a EIO, D a, F a/f, DP a, end"},
        {3, "D a, F a/f, ERR a EIO, D a, F a/f, DP a, end"},
    };
    for (const auto& [reads, expected] : cases) {
        const auto failure = failing_call("readdir", EIO, {.after = reads, .times = 1});
        EXPECT_EQ(trace(open_walk({"a", "a"}, options())), expected);
    }
    const auto failure = failing_call("readdir", EIO, {.after = 3, .times = 1});
    const auto list = [](FTS& walk, FTSENT&) { EXPECT_EQ(children(walk), "EIO"); };
    EXPECT_EQ(trace(open_walk({"a"}, options()), {{"D a", list}}), "D a, F a/f, DP a, end");
}

TEST_P(any_walk_failure, a_directory_swapped_for_a_link_is_not_entered) {
    make_tree({"a/b/", "secret/f"});
    const auto swap = [&](FTS&, FTSENT&) {
        fs::remove(root / "a/b");
        fs::create_symlink("../secret", root / "a/b");
    };
    EXPECT_EQ(trace(open_walk({"a"}, options()), {{"D a/b", swap}}),
              "D a, D a/b, DNR a/b ENOTDIR, DP a, end");
}

TEST_F(walk_failure, a_directory_that_cannot_be_entered_carries_the_error) {
    const as_ordinary_user user;
    make_tree({"a/leaf/f", "a/z"});
    ASSERT_EQ(chmod("a/leaf", 0400), 0);
    const auto expect_flag = [](FTS&, FTSENT& node) { EXPECT_EQ(node.fts_flags, FTS_DONTCHDIR); };
    for (const int more : {0, FTS_NOSTAT}) {
        for (const bool listed : {false, true}) {
            const auto list = [&](FTS& walk, FTSENT&) { listed ? children(walk) : ""; };
            EXPECT_EQ(trace(open_walk({"a"}, FTS_PHYSICAL | more),
                            {{"D a/leaf", list}, {"ERR a/leaf EACCES", expect_flag}}),
                      "D a, D a/leaf, ERR a/leaf EACCES, F a/z, DP a, end");
        }
    }
}

TEST_F(walk_failure, climbing_out_of_a_directory_that_was_moved_halts_the_walk) {
    for (const int more : {0, FTS_FD_RELATIVE}) {
        // So deep that no descriptor of "a" is left in the cache.
        make_tree({"a/b/1/2/3/4/f", "a/z"});
        const auto move = [&](FTS&, FTSENT&) {
            fs::rename(root / "a/b", root / std::to_string(more));
        };
        const unique_walk walk = open_walk({"a"}, FTS_PHYSICAL | more);
        EXPECT_THAT(trace(walk, {{"F a/b/1/2/3/4/f", move}}),
                    testing::EndsWith("DP a/b/1, ENOENT"));
        EXPECT_EQ(trace(walk), "ENOENT");
    }
}

TEST_F(walk_failure, a_directory_that_proves_a_cycle_when_opened_is_not_read) {
    make_tree({"a/b>../c", "a/listed>../c", "a/z", "c/"});
    const auto redirect = [](FTS&, FTSENT& node) {
        fs::remove(node.fts_path);
        fs::create_symlink(".", node.fts_path);
    };
    const auto redirect_and_list = [&](FTS& walk, FTSENT& node) {
        redirect(walk, node);
        EXPECT_EQ(children(walk), "ELOOP");
        EXPECT_EQ(node.fts_info, FTS_DC);
    };
    EXPECT_EQ(trace(open_walk({"a"}, FTS_LOGICAL | FTS_HASH_CYCLES),
                    {{"D a/b", redirect}, {"D a/listed", redirect_and_list}}),
              "D a, D a/b, DC a/b, D a/listed, F a/z, DP a, end");
}

TEST_F(walk_failure, the_start_directory_is_not_left_without_a_way_back) {
    make_tree({"a/f"});
    const auto no_way_back = failing_call("openat", EACCES, {.times = 1});
    const auto never_moves = failing_call("fchdir", EPERM);
    EXPECT_EQ(trace(open_walk({"a"}, FTS_PHYSICAL)), "D a, F a/f, DP a, end");
}

TEST_F(walk_failure, closing_reports_that_the_start_directory_is_lost) {
    unique_walk walk = open_walk({"."}, FTS_PHYSICAL);
    const auto failure = failing_call("fchdir", ESTALE);
    EXPECT_EQ(trace(walk), "ESTALE");
    errno = 0;
    EXPECT_EQ(error_of(fts_close(walk.release())), ESTALE);
}

struct outcome {
    int visits = 0;
    bool reported = false;
};

// Allocates nothing of its own, so that every failure falls on the walker.
outcome walk_to_the_end(const char* const* names, int options, bool listing) {
    outcome result;
    FTS* const walk = fts_open(names, options, by_name);
    if (walk == nullptr) {
        return {.reported = errno == ENOMEM};
    }
    while (const FTSENT* const node = fts_read(walk)) {
        ++result.visits;
        result.reported |= node->fts_errno == ENOMEM;
        if (listing) {
            std::ignore = fts_children(walk, 0);
        }
        errno = 0;
    }
    result.reported |= errno == ENOMEM;
    EXPECT_EQ(fts_read(walk), nullptr) << "the walk went on after it had ended";
    fts_close(walk);
    return result;
}

// The fixture watches for leaked descriptors, and the sanitizers for leaked or stale memory.
TEST_P(any_walk_failure, each_single_failure_is_either_overcome_or_reported) {
    constexpr int ALL_VISITS = 18;
    make_tree({"a/b/1/2/3/4/f", "a/e/", "a/f", "z/"});
    const char* const names[] = {"a", "z", nullptr};
    for (const char* call : {"malloc", "calloc", "realloc", "openat", "fdopendir", "readdir",
                             "fcntl", "fstat", "fstatat", "fchdir"}) {
        for (const bool listing : {false, true}) {
            // Until a round in which the call is not made often enough to fail.
            for (int after = 0, calls = 0; after <= calls; ++after) {
                const auto failure = failing_call(call, ENOMEM, {.after = after, .times = 1});
                const outcome result = walk_to_the_end(names, options(), listing);
                calls = failure.count();
                EXPECT_TRUE(result.reported || result.visits == ALL_VISITS)
                    << call << " after " << after;
                ASSERT_EQ(chdir(root.c_str()), 0);
            }
        }
    }
}

} // namespace
