#include <csignal>
#include <cstdio>
#include <functional>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "lib/close-streams.h"
#include "lib/program-name.h"
#include "lib/stream-utils.h"
#include "tests/support/scratch.h"

namespace {

using close_streams = in_scratch_directory;

constexpr int OWN_STATUS = 3;
constexpr int FAILURE = 7;

void redirect(int fd, const char* name) {
    const unique_fd file{open(name, O_RDWR)};
    dup2(file.get(), fd);
}

// Runs `work` as a program that has the handler, and checks how that program ends.
void expect_end(int status, const std::string& messages, const std::function<void()>& work,
                void (*handler)() = close_std_streams) {
    const auto program = [&] {
        static char name[] = "p";
        program_name_set(name);
        failure_status = FAILURE;
        redirect(STDIN_FILENO, "/dev/null");
        work();
        handler();
        _exit(OWN_STATUS);
    };
    fflush(stdout);
    EXPECT_EXIT(program(), testing::ExitedWithCode(status), testing::Eq(messages));
}

void lose_output() {
    redirect(STDOUT_FILENO, "/dev/full");
    fputs("lost", stdout);
}

void write_to_nobody() {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    dup2(ends[1], STDOUT_FILENO);
    signal(SIGPIPE, SIG_IGN);
    fputs("lost", stdout);
}

TEST_F(close_streams, lost_output_overrides_the_status) {
    expect_end(FAILURE, "p: write error: No space left on device\n", lose_output);
    expect_end(FAILURE, "p: out: write error\n", [] {
        stdout_name_set("out");
        lose_output();
        fflush(stdout);
    });
    expect_end(FAILURE, "", [] { stream_set_error(stderr); });
}

TEST_F(close_streams, closed_descriptors_that_were_never_used_are_no_failure) {
    expect_end(OWN_STATUS, "", [] {
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            close(fd);
        }
    });
}

TEST_F(close_streams, only_a_broken_pipe_can_be_ignored) {
    expect_end(FAILURE, "p: write error: Broken pipe\n", write_to_nobody);
    stdout_ignore_epipe_set(true);
    expect_end(OWN_STATUS, "", write_to_nobody);
    expect_end(FAILURE, "p: write error: No space left on device\n", lose_output);
    stdout_ignore_epipe_set(false);
}

TEST_F(close_streams, failed_input_is_reported_first_and_only_by_the_handler_that_closes_it) {
    const auto fail_input = [] { stream_set_error(stdin); };
    expect_end(OWN_STATUS, "", fail_input, close_stdout_at_exit);
    expect_end(FAILURE, "p: error closing file\n", fail_input);
    expect_end(FAILURE, "p: in: error closing file\np: write error\n", [&] {
        stdin_name_set("in");
        fail_input();
        lose_output();
    });
}

TEST_F(close_streams, unread_input_is_given_back_where_that_is_possible) {
    write_file("file", "abcdef");
    const unique_fd file{open("file", O_RDONLY)};
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const unique_fd read_end{ends[0]};
    const unique_fd write_end{ends[1]};
    ASSERT_EQ(write(write_end.get(), "abcdef", 6), 6);

    for (const int input : {file.get(), read_end.get()}) {
        expect_end(OWN_STATUS, "", [=] {
            dup2(input, STDIN_FILENO);
            getchar();
            getchar();
        });
    }
    EXPECT_EQ(lseek(file.get(), 0, SEEK_CUR), 2);
}

} // namespace
