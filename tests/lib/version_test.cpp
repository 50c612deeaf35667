/*
 * Checks the version and bug report texts. Most are printed into a stream in memory, so whole
 * strings or their ends can be compared; the bug report goes to standard output and is captured
 * there.
 */
#include <csignal>
#include <string>

#include <gmock/gmock.h>

#include "lib/package.h"
#include "lib/version.h"
#include "tests/support/scratch.h"

namespace {

std::string printed_by(auto print) {
    char* text = nullptr;
    size_t size = 0;
    FILE* const stream = open_memstream(&text, &size);
    EXPECT_GT(print(stream), 0);
    // open_memstream guarantees the pointer and size only after a flush or close, so the text may
    // be taken only once the stream is closed.
    fclose(stream);
    return take_string(text);
}

TEST(version, the_text_names_program_owner_licence_and_author) {
    EXPECT_EQ(printed_by([](FILE* out) { return version_print(out, "c", "p", "1", "A", nullptr); }),
              std::string{"c (p) 1\n"} + PACKAGE_NOTICE + " (C) 2014 " + PACKAGE_HOLDER +
                  PACKAGE_LICENCE + "Written by A.\n");
    // This variant gets no count, so the null pointer marks the end of the array. Without a
    // command name the heading is just "p 1".
    const char* const authors[] = {"A", "B", nullptr};
    EXPECT_THAT(printed_by([&](FILE* out) {
                    return version_print_authors_list(out, nullptr, "p", "1", authors);
                }),
                testing::MatchesRegex("p 1\n.*\n\nWritten by A and B.\n"));
}

TEST(version, up_to_nine_authors_are_named) {
    const char* const authors[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"};
    // The wording depends on the count: lines break after C and G once there are four authors, and
    // with eleven the names J and K shrink to "others".
    const std::pair<size_t, const char*> cases[] = {
        {3, "by A, B, and C.\n"},
        {4, "by A, B, C,\nand D.\n"},
        {9, "by A, B, C,\nD, E, F, G,\nH, and I.\n"},
        {11, "by A, B, C,\nD, E, F, G,\nH, I, and others.\n"},
    };
    for (const auto& row : cases) {
        EXPECT_THAT(printed_by([&](FILE* out) {
                        return version_print_authors_n(out, "c", "p", "1", authors, row.first);
                    }),
                    testing::EndsWith(row.second));
    }
    // The variadic form must cut off the same eleven names in the same way.
    EXPECT_THAT(printed_by([](FILE* out) {
                    return version_print(out, "c", "p", "1", "A", "B", "C", "D", "E", "F", "G", "H",
                                         "I", "J", "K", nullptr);
                }),
                testing::EndsWith("H, I, and others.\n"));
    // An empty author list is a programming error and aborts. EXPECT_EXIT runs it in a child
    // process, so the test program survives.
    EXPECT_EXIT(version_print(stderr, "c", "p", "1", nullptr), testing::KilledBySignal(SIGABRT),
                "");
}

TEST(version, the_bug_report_lines_go_to_standard_output) {
    testing::internal::CaptureStdout();
    bug_report_info_print();
    EXPECT_THAT(
        testing::internal::GetCapturedStdout(),
        testing::MatchesRegex("\nReport bugs to: .+\nQEB plinthkit home page: <.+>\n.+>\n"));
}

} // namespace
