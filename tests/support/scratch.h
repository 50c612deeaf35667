// What module tests need in order to work on real files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "lib/guards.h"

namespace fs = std::filesystem;

#define SKIP_UNLESS_ROOT(reason)                                                                   \
    if (geteuid() != 0)                                                                            \
    GTEST_SKIP() << "needs root: " << (reason)

// Runs each test in a new, empty working directory with umask 022, and fails the test when it
// leaves a descriptor open.
class in_scratch_directory : public testing::Test {
protected:
    in_scratch_directory();
    ~in_scratch_directory() override;

    // The directory's absolute name, free of symbolic links.
    fs::path root;

private:
    unique_fd previous_directory_;
    mode_t previous_umask_;
    size_t descriptors_at_start_;
};

// For its scope, makes root an ordinary user who owns the working directory, so that permissions
// count. Does nothing for other users.
class as_ordinary_user {
public:
    as_ordinary_user();
    as_ordinary_user(const as_ordinary_user&) = delete;
    as_ordinary_user& operator=(const as_ordinary_user&) = delete;
    ~as_ordinary_user();

private:
    bool was_root_ = geteuid() == 0;
};

void write_file(const std::string& name, std::string_view content = "");
std::string read_file(const std::string& name);

// The status of the name itself, not of what a symbolic link leads to.
struct stat status_of(const std::string& name);

// The same name's mode, without the type.
mode_t mode_of(const std::string& name);

size_t open_descriptor_count();

// The text of a routine's new memory, which this frees; "(null)" for null.
std::string take_string(char* text);
