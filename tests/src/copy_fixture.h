// What the tests of the copy engine share: trees written as text, options by name, and copies whose
// whole outcome is one string.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "src/copy.h"
#include "tests/support/intercept.h"
#include "tests/support/scratch.h"

// A tree is a list of words: "f=text" is a file, "d/" a directory, "l->f" a symbolic link, "h==f" a
// hard link and "p|" a FIFO. It is described in the order of its names.
void make_tree(const std::string& words);
std::string describe_tree();

void set_mtime(const std::string& name, timespec time);

using option = void (*)(copy_options& options);

template <auto Field, auto Value = true>
constexpr option SET = [](copy_options& options) { options.*Field = Value; };

// As the installer has them, with its set of created destinations.
extern const option INSTALLING;
// Recursive, and not following symbolic links.
extern const option TREES;
extern const option MOVING;
extern const option CREATED_SET;

constexpr option BACKUPS = SET<&copy_options::backup_type, suffix_backups>;
constexpr option NUMBERED = SET<&copy_options::backup_type, numbered_backups>;
constexpr option NO_DEREF = SET<&copy_options::deref_policy, DEREF_NONE>;
constexpr option HARD_LINK = SET<&copy_options::hard_link>;
constexpr option SYMLINK = SET<&copy_options::symbolic_link>;
constexpr option KEEP_LINKS = SET<&copy_options::keep_links>;
constexpr option KEEP_MODE = SET<&copy_options::keep_mode>;
constexpr option KEEP_OWNER = SET<&copy_options::keep_owner>;
constexpr option KEEP_TIMES = SET<&copy_options::keep_times>;
constexpr option LOSSES_FATAL = SET<&copy_options::keep_failure_fatal>;
constexpr option VERBOSE = SET<&copy_options::verbose>;

struct copy_case {
    const char* before;
    std::vector<option> options;
    const char* pairs;   // Source, destination, source, destination ...
    const char* after;   // Null for a tree that must not change.
    const char* outcome; // Those of the copies that have one, line after line.
    const char* failing_call = "";
    int error = EIO;
    failure_window window = {};
};

class copy_test : public in_scratch_directory {
protected:
    copy_test();
    ~copy_test() override;

    // Begins a new run. Unless `changes` say otherwise, it follows links and writes in place.
    void start_run(const std::vector<option>& changes = {});

    // What the engine prints on both streams, less the program's name and the last newline, and
    // then " [failed]", " [into itself]" and " [settled]" for what it returns.
    std::string copy(const std::string& source, const std::string& destination);

    // Runs each case in a directory of its own.
    void check(const std::vector<copy_case>& cases);

    copy_options options{};

private:
    void end_run();
    std::string printed_by(const std::function<void()>& action);

    owned<FILE, fclose> transcript_{tmpfile()};
    unique_fd stdout_{dup(STDOUT_FILENO)};
    unique_fd stderr_{dup(STDERR_FILENO)};
    int cases_checked_ = 0;
};
