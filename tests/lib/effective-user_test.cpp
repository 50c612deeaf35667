#include <gtest/gtest.h>

#include "lib/effective-user.h"
#include "tests/support/scratch.h"

namespace {

using effective_user = in_scratch_directory;

TEST_F(effective_user, the_first_answer_stands) {
    const bool is_root = geteuid() == 0;
    EXPECT_EQ(euid_is_root_cached(), is_root);
    const as_ordinary_user user;
    EXPECT_EQ(euid_is_root_cached(), is_root);
}

} // namespace
