#include <cstring>

#include <gtest/gtest.h>

#include "lib/file-context.h"
#include "tests/support/outcome.h"

namespace {

// Answers as libselinux does for a file with this context.
int answer(const char* text, char** context) {
    if (*text == '\0') {
        return 0;
    }
    *context = strdup(text);
    return static_cast<int>(strlen(text) + 1);
}

} // namespace

// By name, the name is the context. A link's own is "link", and no descriptor is open.
extern "C" {
int __wrap_getfilecon(const char* name, char** context);
int __wrap_lgetfilecon(const char* name, char** context);
int __wrap_fgetfilecon(int fd, char** context);
}

int __wrap_getfilecon(const char* name, char** context) {
    return answer(name, context);
}

int __wrap_lgetfilecon(const char*, char** context) {
    return answer("link", context);
}

int __wrap_fgetfilecon(int, char**) {
    errno = EBADF;
    return -1;
}

namespace {

TEST(file_context, only_a_real_context_is_a_success) {
    unique_context context;
    EXPECT_EQ(get_file_context("u:r:t:s10", context), 10);
    EXPECT_STREQ(context.get(), "u:r:t:s10");
    EXPECT_EQ(error_of(get_file_context("unlabeled", context)), ENODATA);
    EXPECT_FALSE(context);
    EXPECT_EQ(error_of(get_file_context("", context)), ENOTSUP);

    EXPECT_EQ(get_link_context("name", context), 5);
    EXPECT_STREQ(context.get(), "link");
    EXPECT_EQ(error_of(get_fd_context(3, context)), EBADF);
    EXPECT_FALSE(context);
}

} // namespace
