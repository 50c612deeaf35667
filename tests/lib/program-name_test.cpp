/*
 * Checks that a program name loses its directory if that ends in "/.libs/", and then an "lt-"
 * prefix, and that a null name aborts. So "/.libs/lt-x" becomes "x", while ".libs/lt-x" has no
 * slash before the directory and stays whole.
 */
#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

#include "lib/program-name.h"

namespace {

TEST(program_name, only_a_build_directory_is_taken_off) {
    static struct {
        char argument[32];
        const char* name;
        const char* short_name;
    } cases[] = {
        {"/usr/bin/install", "/usr/bin/install", ""},
        {"lt-install", "lt-install", ""},
        {"src/.libs/install", "install", ""},
        {"/.libs/lt-x", "x", "x"},
        {".libs/lt-x", ".libs/lt-x", ""},
        {"a/.libs/b/lt-x", "a/.libs/b/lt-x", ""},
    };
    // Static because the global may still point here after the test. Resetting it for each case
    // keeps an earlier short name from passing for a new one.
    static char unset[] = "";
    for (auto& [argument, name, short_name] : cases) {
        program_invocation_short_name = unset;
        program_name_set(argument);
        EXPECT_STREQ(command_name, name);
        EXPECT_STREQ(program_invocation_name, name);
        EXPECT_STREQ(program_invocation_short_name, short_name);
    }
}

TEST(program_name, a_missing_first_argument_aborts) {
    EXPECT_EXIT(program_name_set(nullptr), testing::KilledBySignal(SIGABRT),
                "^A NULL argv\\[0\\] was passed through an exec system call.\n");
}

} // namespace
