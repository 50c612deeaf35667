/*
 * Checks helpers that look into or move a stdio stream where its buffer and the position of its
 * descriptor disagree. Each test reads or writes through a real file, or /dev/full for failing
 * output, and compares what the stream reports with what the file holds.
 */
#include <cstdio>

#include <gtest/gtest.h>

#include "lib/guards.h"
#include "lib/stream-utils.h"
#include "tests/support/scratch.h"

namespace {

using stream_utils = in_scratch_directory;
using unique_stream = owned<FILE, fclose>;

unique_stream reading(std::string_view content) {
    write_file("file", content);
    return unique_stream{fopen("file", "r")};
}

TEST_F(stream_utils, pending_input_counts_what_was_pushed_back_and_a_flush_returns_it) {
    const unique_stream stream = reading("abcdef");
    EXPECT_EQ(stream_read_pending(stream.get()), 0U);
    // The first read fetches all six bytes into the buffer, so 4 are left after two reads and 5
    // with the one pushed back.
    getc(stream.get());
    getc(stream.get());
    EXPECT_EQ(stream_read_pending(stream.get()), 4U);
    ungetc('X', stream.get());
    EXPECT_EQ(stream_read_pending(stream.get()), 5U);

    EXPECT_EQ(stream_flush(stream.get()), 0);
    // Two bytes were read and one pushed back, which gives position 1. lseek asks the descriptor
    // itself, where the flush must have put it. The next byte is then the file's own "b" and not
    // the "X".
    EXPECT_EQ(lseek(fileno(stream.get()), 0, SEEK_CUR), 1);
    EXPECT_EQ(getc(stream.get()), 'b');
}

TEST_F(stream_utils, a_seek_clears_the_end_of_file_and_reaches_beyond_32_bits) {
    const unique_stream stream = reading("");
    EXPECT_EQ(getc(stream.get()), EOF);
    // A failed seek must leave the end-of-file mark alone.
    EXPECT_EQ(stream_seek(stream.get(), -1, SEEK_SET), -1);
    EXPECT_TRUE(feof(stream.get()));
    // The offset is above 4,294,967,295, the limit of 32 bits. A position beyond the end of a file
    // is allowed.
    EXPECT_EQ(stream_seek(stream.get(), 5'000'000'000, SEEK_SET), 0);
    EXPECT_FALSE(feof(stream.get()));
    EXPECT_EQ(ftello(stream.get()), 5'000'000'000);
}

TEST_F(stream_utils, a_consumed_buffer_is_not_mistaken_for_the_bytes_at_the_new_position) {
    const unique_stream stream = reading("abcdef");
    char content[6];
    ASSERT_EQ(fread(content, 1, sizeof content, stream.get()), sizeof content);
    EXPECT_EQ(stream_seek(stream.get(), 3, SEEK_SET), 0);
    // fseeko may move within the buffer without asking the kernel. If the first seek had left the
    // old six bytes tied to the new position, this one would give a wrong letter.
    EXPECT_EQ(fseeko(stream.get(), 2, SEEK_SET), 0);
    EXPECT_EQ(getc(stream.get()), 'c');
}

TEST_F(stream_utils, a_seek_writes_pending_output_first) {
    unique_stream stream{fopen("file", "w+")};
    fputs("abc", stream.get());
    EXPECT_EQ(stream_read_pending(stream.get()), 0U);
    // "abc" is still in the buffer here. It has to reach the file before the position changes, so
    // that the "X" replaces the "b".
    EXPECT_EQ(stream_seek(stream.get(), 1, SEEK_SET), 0);
    fputs("X", stream.get());
    // The call closes the stream, so ownership is released first and fclose does not run a second
    // time.
    EXPECT_EQ(stream_close_checked(stream.release()), 0);
    EXPECT_EQ(read_file("file"), "aXc");
}

TEST_F(stream_utils, a_checked_close_tells_whether_output_was_lost) {
    // Output to /dev/full stays in the buffer and fails with ENOSPC when the close writes it. A
    // descriptor that is already closed counts as a failure only if there was output or an earlier
    // error.
    const struct {
        const char* output;
        bool failed_earlier, descriptor_closed;
        int result, error;
    } cases[] = {
        {"", false, false, 0, 0}, {"x", false, false, -1, ENOSPC}, {"", true, false, -1, 0},
        {"", false, true, 0, 0},  {"x", false, true, -1, EBADF},   {"", true, true, -1, EBADF},
    };
    for (const auto& [output, failed_earlier, descriptor_closed, result, error] : cases) {
        FILE* const stream = fopen("/dev/full", "w");
        fputs(output, stream);
        if (failed_earlier) {
            stream_set_error(stream);
        }
        if (descriptor_closed) {
            close(fileno(stream));
        }
        // An earlier error has no errno of its own any more, so the call must set 0. This other
        // value shows whether it does.
        errno = EXDEV;
        EXPECT_EQ(stream_close_checked(stream), result);
        EXPECT_EQ(result == 0 ? 0 : errno, error);
    }
}

} // namespace
