#include <array>
#include <deque>
#include <string>
#include <vector>

#include <sys/socket.h>

#include <gtest/gtest.h>

#include "lib/full-io.h"
#include "lib/guards.h"
#include "tests/support/intercept.h"

namespace {

// Writes to this descriptor follow a script: each answer is a count, or a negated error number.
constexpr int SCRIPTED_FD = 1000;
std::deque<ssize_t> answers;
std::vector<size_t> counts_asked;
std::string written;

void script_writes(std::deque<ssize_t> script) {
    answers = std::move(script);
    counts_asked.clear();
    written.clear();
}

} // namespace

extern "C" ssize_t __real_write(int fd, const void* buffer, size_t count);
extern "C" ssize_t __wrap_write(int fd, const void* buffer, size_t count);

ssize_t __wrap_write(int fd, const void* buffer, size_t count) {
    if (fd != SCRIPTED_FD) {
        return __real_write(fd, buffer, count);
    }
    counts_asked.push_back(count);
    const ssize_t answer = answers.at(0);
    answers.pop_front();
    if (answer < 0) {
        errno = static_cast<int>(-answer);
        return -1;
    }
    written.append(static_cast<const char*>(buffer), static_cast<size_t>(answer));
    return answer;
}

namespace {

TEST(full_io, reading_gathers_short_reads_through_interruptions_up_to_the_end) {
    std::array<int, 2> ends{};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends.data()), 0);
    const unique_fd reader{ends[0]};
    ASSERT_EQ(write(ends[1], "abc", 3) + write(ends[1], "defgh", 5), 8);
    close(ends[1]);

    const auto interruptions = failing_call("read", EINTR, {.after = 1, .times = 2});
    std::array<char, 100> buffer{};
    EXPECT_EQ(read_fully(reader.get(), buffer.data(), buffer.size()), 8U);
    EXPECT_EQ(errno, 0);
    EXPECT_STREQ(buffer.data(), "abcdefgh");

    const auto failure = failing_call("read", EIO);
    EXPECT_EQ(read_fully(reader.get(), buffer.data(), buffer.size()), 0U);
    EXPECT_EQ(errno, EIO);
}

TEST(full_io, writing_goes_on_where_it_stopped_and_says_why_it_fell_short) {
    const struct {
        std::deque<ssize_t> script;
        std::string text;
        int error;
    } cases[] = {
        {{2, -EINTR, 3, 1}, "abcdef", 0},
        {{4, -EDQUOT}, "abcd", EDQUOT},
        {{4, 0}, "abcd", ENOSPC},
        {{-EINVAL}, "", EINVAL},
    };
    for (const auto& [script, text, error] : cases) {
        script_writes(script);
        const size_t total = write_fully(SCRIPTED_FD, "abcdef", 6);
        EXPECT_EQ(total < 6 ? errno : 0, error);
        EXPECT_EQ(total, text.size());
        EXPECT_EQ(written, text);
    }
}

TEST(full_io, a_huge_count_that_is_rejected_is_lowered_once) {
    script_writes({-EINVAL, -EINVAL});
    EXPECT_EQ(write_retry(SCRIPTED_FD, "", 3'000'000'000), TRANSFER_FAILED);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(counts_asked, (std::vector<size_t>{3'000'000'000, 2'147'475'456}));
}

} // namespace
