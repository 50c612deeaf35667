/*
 * Feeds a file of answers through standard input and checks that read_yes_no uses up one line per
 * question.
 */
#include <cstdio>

#include <gtest/gtest.h>

#include "lib/yes-no.h"
#include "tests/support/scratch.h"

namespace {

using yes_no = in_scratch_directory;

TEST_F(yes_no, each_question_takes_one_line_and_only_a_yes_is_true) {
    write_file("answers", "y\nno, yes\n\nperhaps\nYes please\ny");
    ASSERT_NE(freopen("answers", "r", stdin), nullptr);
    // The second line contains "yes" but starts with "no". The sixth answer lacks a newline and
    // still counts; the last call meets the end of the file and gives false.
    for (const bool expected : {true, false, false, false, true, true, false}) {
        EXPECT_EQ(read_yes_no(), expected);
    }
}

} // namespace
