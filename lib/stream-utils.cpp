#include "lib/stream-utils.h"

#include <cerrno>

#include <stdio_ext.h>
#include <unistd.h>

namespace {

// The system's headers do not name this flag. While it is set, the read pointers run through the
// pushed-back bytes, and the "save" pointers hold what is left of the ordinary buffer.
constexpr int READING_PUSH_BACK = 0x100;

bool holds_push_back(const FILE* stream) {
    return (stream->_flags & READING_PUSH_BACK) != 0;
}

bool holds_output(const FILE* stream) {
    return stream->_IO_write_ptr > stream->_IO_write_base;
}

bool buffers_are_empty(const FILE* stream) {
    return stream->_IO_read_ptr == stream->_IO_read_end && !holds_output(stream) &&
           stream->_IO_save_base == nullptr;
}

void note_new_position(FILE* stream, off_t position) {
    stream->_flags &= ~_IO_EOF_SEEN;
    stream->_offset = position;
    // A later `fseeko` would take the consumed bytes for those that lie before the new position.
    if (__freading(stream) != 0) {
        stream->_IO_read_base = stream->_IO_read_ptr = stream->_IO_read_end = stream->_IO_buf_base;
    }
}

// Flushing input means moving the descriptor back, which a pipe or a terminal cannot do.
bool can_flush(FILE* stream) {
    const int fd = fileno(stream);
    return fd >= 0 && (__freading(stream) == 0 || lseek(fd, 0, SEEK_CUR) != -1);
}

} // namespace

int stream_close_checked(FILE* stream) {
    const bool had_output = __fpending(stream) != 0;
    const bool failed_earlier = ferror(stream) != 0;
    if (stream_close(stream) != 0) {
        return !failed_earlier && !had_output && errno == EBADF ? 0 : -1;
    }
    if (failed_earlier) {
        errno = 0;
        return -1;
    }
    return 0;
}

int stream_close(FILE* stream) {
    const int flush_error = can_flush(stream) && stream_flush(stream) != 0 ? errno : 0;
    const int result = fclose(stream);
    if (flush_error != 0) {
        errno = flush_error;
        return -1;
    }
    return result;
}

int stream_flush(FILE* stream) {
    if (stream != nullptr && __freading(stream) != 0 && holds_push_back(stream)) {
        stream_seek(stream, 0, SEEK_CUR);
    }
    return fflush(stream);
}

size_t stream_read_pending(FILE* stream) {
    if (holds_output(stream)) {
        return 0;
    }
    const ptrdiff_t set_aside =
        holds_push_back(stream) ? stream->_IO_save_end - stream->_IO_save_base : 0;
    return static_cast<size_t>(stream->_IO_read_end - stream->_IO_read_ptr + set_aside);
}

int stream_seek(FILE* stream, off_t offset, int whence) {
    const int fd = fileno(stream);
    if (fd < 0 || !buffers_are_empty(stream)) {
        return fseeko(stream, offset, whence);
    }
    const off_t position = lseek(fd, offset, whence);
    if (position == -1) {
        return -1;
    }
    note_new_position(stream, position);
    return 0;
}

void stream_set_error(FILE* stream) {
    stream->_flags |= _IO_ERR_SEEN;
}
