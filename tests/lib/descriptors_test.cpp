#include <gtest/gtest.h>

#include "lib/descriptors.h"
#include "tests/support/intercept.h"
#include "tests/support/outcome.h"
#include "tests/support/scratch.h"

namespace {

bool is_open(int fd) {
    return fcntl(fd, F_GETFD) >= 0;
}

bool closes_on_exec(int fd) {
    return fcntl(fd, F_GETFD) == FD_CLOEXEC;
}

// Standard input is closed, so whatever is opened next lands on descriptor 0.
class descriptors : public in_scratch_directory {
protected:
    descriptors() {
        write_file("file", "text");
        close(STDIN_FILENO);
    }
    ~descriptors() override {
        EXPECT_FALSE(is_open(STDIN_FILENO));
        dup2(input.get(), STDIN_FILENO);
    }

    const unique_fd input{dup(STDIN_FILENO)};
};

TEST_F(descriptors, files_are_opened_above_the_standard_streams) {
    const unique_fd directory{open_above_stdio(".", O_RDONLY | O_CLOEXEC)};
    EXPECT_GT(directory.get(), STDERR_FILENO);
    EXPECT_TRUE(closes_on_exec(directory.get()));

    const unique_fd file{openat_above_stdio(directory.get(), "new", O_WRONLY | O_CREAT, 0640)};
    EXPECT_GT(file.get(), STDERR_FILENO);
    EXPECT_FALSE(closes_on_exec(file.get()));
    EXPECT_EQ(status_of("new").st_mode, S_IFREG | 0640U);

    EXPECT_EQ(error_of(open_above_stdio("missing", O_RDONLY)), ENOENT);
}

TEST_F(descriptors, a_directory_stream_is_moved_too_and_still_reads) {
    const unique_dir stream{opendir_above_stdio(".")};
    ASSERT_TRUE(stream);
    EXPECT_GT(dirfd(stream.get()), STDERR_FILENO);
    EXPECT_NE(readdir(stream.get()), nullptr);
}

TEST_F(descriptors, a_failed_move_reports_its_error_and_leaves_nothing_open) {
    for (const char* call : {"fcntl", "fdopendir"}) {
        const auto failure = failing_call(call, EMFILE);
        EXPECT_EQ(opendir_above_stdio("."), nullptr);
        EXPECT_EQ(errno, EMFILE);
    }
    const auto failure = failing_call("fcntl", EMFILE);
    EXPECT_EQ(error_of(open_above_stdio("file", O_RDONLY)), EMFILE);
}

TEST_F(descriptors, close_on_exec_is_written_only_when_it_changes) {
    ASSERT_EQ(fd_set_cloexec(input.get(), true), 0);
    EXPECT_TRUE(closes_on_exec(input.get()));
    {
        const auto writing = failing_call("fcntl", EIO, {.after = 1});
        EXPECT_EQ(fd_set_cloexec(input.get(), true), 0);
    }
    ASSERT_EQ(fd_set_cloexec(input.get(), false), 0);
    EXPECT_FALSE(closes_on_exec(input.get()));
    EXPECT_EQ(error_of(fd_set_cloexec(STDIN_FILENO, true)), EBADF);
}

TEST_F(descriptors, a_refused_duplicate_with_close_on_exec_is_emulated_from_then_on) {
    const auto calls_for_a_duplicate = [this] {
        const auto counted = counted_call("fcntl");
        const unique_fd duplicate{dup_cloexec_fd(input.get())};
        const int calls = counted.count();
        EXPECT_EQ(duplicate.get(), STDIN_FILENO);
        EXPECT_TRUE(closes_on_exec(duplicate.get()));
        return calls;
    };
    // The caller's own mistake is EINVAL as well, and must not count against the kernel.
    EXPECT_EQ(error_of(fcntl_compat(input.get(), F_DUPFD_CLOEXEC, -1)), EINVAL);
    EXPECT_EQ(calls_for_a_duplicate(), 1);
    {
        const auto refusal = failing_call("fcntl", EINVAL, {.times = 1});
        EXPECT_EQ(calls_for_a_duplicate(), 4);
    }
    EXPECT_EQ(calls_for_a_duplicate(), 3);

    const auto setting_the_flag = failing_call("fcntl", EIO, {.after = 2});
    EXPECT_EQ(error_of(dup_cloexec_fd(input.get())), EIO);
}

} // namespace
