// How fts_set and fts_children change the course of a walk.
#include <gtest/gtest.h>

#include "tests/lib/fts-fixture.h"

namespace {

using steering = in_every_physical_walk;
INSTANTIATE_TEST_SUITE_P(, steering, physical_walks());

auto expect_children(const std::string& names, int option = 0) {
    return [=](FTS& walk, FTSENT&) { EXPECT_EQ(children(walk, option), names); };
}

TEST_P(steering, a_skipped_directory_is_finished_at_once) {
    make_tree({"a/b/f", "a/c/g"});
    const auto list_and_skip = [](FTS& walk, FTSENT& node) {
        EXPECT_EQ(children(walk), "f");
        fts_set(&walk, &node, FTS_SKIP);
    };
    EXPECT_EQ(trace(open_walk({"a"}, options()), {{"D a/b", list_and_skip}}),
              "D a, D a/b, DP a/b, D a/c, F a/c/g, DP a/c, DP a, end");
}

TEST_P(steering, any_visit_can_be_had_again) {
    make_tree({"a/b/f"});
    const std::pair<const char*, const char*> cases[] = {
        {"D a", "D a, D a, D a/b, F a/b/f, DP a/b, DP a, end"},
        {"D a/b", "D a, D a/b, D a/b, F a/b/f, DP a/b, DP a, end"},
        {"F a/b/f", "D a, D a/b, F a/b/f, F a/b/f, DP a/b, DP a, end"},
        {"DP a/b", "D a, D a/b, F a/b/f, DP a/b, D a/b, F a/b/f, DP a/b, DP a, end"},
        {"DP a", "D a, D a/b, F a/b/f, DP a/b, DP a, D a, D a/b, F a/b/f, DP a/b, DP a, end"},
    };
    for (const auto& [visit, expected] : cases) {
        EXPECT_EQ(trace(open_walk({"a"}, options()), {{visit, instruct(FTS_AGAIN)}}), expected);
    }
}

TEST_P(steering, a_second_visit_owes_nothing_to_the_first) {
    const as_ordinary_user user;
    make_tree({"a/closed/f", "a/replaced/old", "a/z/new"});
    ASSERT_EQ(chmod("a/closed", 0), 0);
    const auto open_up = [&](FTS& walk, FTSENT& node) {
        EXPECT_EQ(chmod((root / "a/closed").c_str(), 0700), 0);
        fts_set(&walk, &node, FTS_AGAIN);
    };
    const auto replace = [&](FTS& walk, FTSENT& node) {
        EXPECT_EQ(children(walk), "old");
        fs::rename(root / "a/replaced", root / "gone");
        write_file(root / "a/replaced");
        fts_set(&walk, &node, FTS_AGAIN);
    };
    EXPECT_EQ(trace(open_walk({"a"}, options()),
                    {{"DNR a/closed EACCES", open_up}, {"D a/replaced", replace}}),
              "D a, D a/closed, DNR a/closed EACCES, D a/closed, F a/closed/f, DP a/closed, "
              "D a/replaced, F a/replaced, D a/z, F a/z/new, DP a/z, DP a, end");
}

TEST_P(steering, a_followed_link_shows_its_target_but_is_not_opened) {
    make_tree({"a/cycle>.", "a/dir>../b", "a/file>../b/f", "a/loose>none", "b/f"});
    const auto follow = instruct(FTS_FOLLOW);
    EXPECT_EQ(trace(open_walk({"a"}, options()), {{"SL a/cycle", follow},
                                                  {"SL a/dir", follow},
                                                  {"SL a/file", follow},
                                                  {"SL a/loose", follow}}),
              "D a, SL a/cycle, DC a/cycle, SL a/dir, D a/dir, DNR a/dir ENOTDIR, "
              "SL a/file, F a/file, SL a/loose, SLNONE a/loose, DP a, end");
}

TEST_P(steering, the_way_back_from_a_followed_link_is_kept_and_released) {
    make_tree({"a/l>../b", "a/z", "b/1/2/3/4/"});
    const auto put_target_in_place = [&](FTS&, FTSENT&) {
        fs::remove(root / "a/l");
        fs::rename(root / "b", root / "a/l");
    };
    const unique_walk closed_midway = open_walk({"a/l"}, options());
    fts_set(closed_midway.get(), fts_read(closed_midway.get()), FTS_FOLLOW);
    EXPECT_EQ(describe(*fts_read(closed_midway.get())), "D a/l");

    EXPECT_EQ(trace(open_walk({"a"}, options()),
                    {{"SL a/l", instruct(FTS_FOLLOW)}, {"D a/l", put_target_in_place}}),
              "D a, SL a/l, D a/l, D a/l/1, D a/l/1/2, D a/l/1/2/3, D a/l/1/2/3/4, "
              "DP a/l/1/2/3/4, DP a/l/1/2/3, DP a/l/1/2, DP a/l/1, DP a/l, F a/z, DP a, end");
}

TEST_P(steering, listing_does_not_disturb_the_walk) {
    make_tree({"a/empty/", "a/leaf/f", "a/leaf/g", "link>a"});
    for (const int more : {FTS_COMFOLLOW, FTS_COMFOLLOW | FTS_NOSTAT}) {
        for (const int option : {0, FTS_NAMEONLY}) {
            const unique_walk walk = open_walk({"link", "a/leaf/f"}, options(more));
            EXPECT_EQ(children(*walk, option), "a/leaf/f link");
            EXPECT_EQ(trace(walk, {{"F a/leaf/f", expect_children("", option)},
                                   {"D link", expect_children("empty leaf", option)},
                                   {"D link/empty", expect_children("", option)},
                                   {"D link/leaf", expect_children("f g", option)}}),
                      "F a/leaf/f, D link, D link/empty, DP link/empty, "
                      "D link/leaf, F link/leaf/f, F link/leaf/g, DP link/leaf, DP link, end");
        }
    }
}

TEST_P(steering, instructions_on_listed_entries_are_obeyed) {
    make_tree({"a/1", "a/2/f", "a/3>1", "a/4"});
    const auto mark = [](FTS& walk, FTSENT&) {
        EXPECT_EQ(children(walk, FTS_NAMEONLY), "1 2 3 4");
        FTSENT* const second = fts_children(&walk, 0)->fts_link;
        fts_set(&walk, second, FTS_SKIP);
        fts_set(&walk, second->fts_link, FTS_FOLLOW);
        fts_set(&walk, second->fts_link->fts_link, FTS_SKIP);
    };
    EXPECT_EQ(trace(open_walk({"a"}, options()), {{"D a", mark}}), "D a, F a/1, F a/3, DP a, end");
}

} // namespace
