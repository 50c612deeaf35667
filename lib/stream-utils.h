// What the standard interface to buffered streams leaves out. This is the one module that knows
// how the system library lays out a FILE.
#pragma once

#include <cstddef>
#include <cstdio>

#include <sys/types.h>

// Closes the stream. Returns -1 when any of its output was lost, with errno 0 if the cause is no
// longer known. A descriptor that was never open is no failure while nothing was written.
[[nodiscard]] int stream_close_checked(FILE* stream);

// `fclose`, after a stream_flush whose failure counts. A file that was being read is left at the
// position that the reader had reached.
int stream_close(FILE* stream);

// `fflush`, after dropping input that was pushed back. Null stands for all output streams.
int stream_flush(FILE* stream);

// The bytes that are buffered for reading and not yet consumed.
[[nodiscard]] size_t stream_read_pending(FILE* stream);

// `fseeko`, in a single system call when nothing is buffered.
int stream_seek(FILE* stream, off_t offset, int whence);

// Makes `ferror` true.
void stream_set_error(FILE* stream);
