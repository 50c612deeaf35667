// Descriptors that stay clear of the standard streams, close-on-exec, and advice on access.
// Failure is -1 or null, with the errno of the call that failed.
#pragma once

#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>

// These never return descriptor 0, 1 or 2, whatever the process has closed, so that a message
// cannot end up in a file. `mode` counts only with O_CREAT.
[[nodiscard]] int open_above_stdio(const char* name, int flags, mode_t mode = 0);
[[nodiscard]] int openat_above_stdio(int directory, const char* name, int flags, mode_t mode = 0);
[[nodiscard]] DIR* opendir_above_stdio(const char* name);
[[nodiscard]] int dup_above_stdio(int fd);

// Exchanges 0, 1 or 2 for a duplicate, and closes it even when there is none to be had. Any other
// number, -1 included, is returned as it is.
[[nodiscard]] int fd_move_above_stdio(int fd);

// `fcntl`, with an F_DUPFD_CLOEXEC that works even where the kernel refuses it.
int fcntl_compat(int fd, int command, int argument = 0);
int fcntl_compat(int fd, int command, void* argument);

// Sets or clears close-on-exec.
int fd_set_cloexec(int fd, bool on);

// The lowest free descriptor, as a duplicate that closes on exec.
[[nodiscard]] int dup_cloexec_fd(int fd);

// Passes on a POSIX_FADV_ hint, which the kernel is free to ignore. A length of 0 reaches to the
// end of the file. A stream is advised whole, and may be null.
void advise_fd(int fd, off_t offset, off_t length, int advice);
void advise_stream(FILE* stream, int advice);
