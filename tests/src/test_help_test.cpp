/*
 * Checks both forms of the help in child processes, by exit status and text.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include "lib/program-name.h"
#include "src/test_help.h"

namespace {

TEST(test_help, the_help_goes_to_standard_output_and_the_hint_to_standard_error) {
    command_name = "name";
    EXPECT_EXIT(print_help_and_exit(2), testing::ExitedWithCode(2),
                "^Try 'name --help' for more information.\n$");

    const auto help_alone = [] {
        // EXPECT_EXIT matches standard error only, so standard output is sent there and the real
        // stderr is closed.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        fclose(stderr);
        print_help_and_exit(0);
    };
    // Otherwise the child could inherit buffered text and print it into the match.
    fflush(stdout);
    EXPECT_EXIT(help_alone(), testing::ExitedWithCode(0),
                "^Usage: test EXPRESSION\n.*-nt.*online help.*translation of test.*"
                "via: info '\\(plinthkit\\) test invocation'\n$");
}

} // namespace
