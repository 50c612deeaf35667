/*
 * Turns words into directory trees and back, and runs the copy engine so that its messages and
 * results come back as one string. For each case, check builds a tree in a fresh directory, starts
 * a run, copies pair after pair while a chosen call may fail, and compares outcome and tree. The
 * copies of a run share the options, the inode map and the sets hanging from the options, so a
 * later copy sees what an earlier one recorded, until start_run discards it all. Trees are made
 * and described in the current directory.
 */
#include "tests/src/copy_fixture.h"

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <fcntl.h>

#include "lib/program-name.h"
#include "src/copy_sets.h"

namespace {

void make_entry(const std::string& word) {
    const size_t arrow = word.find("->");
    // A word that is no link, directory or FIFO must contain '=', or at() throws below. For "c="
    // the character after it is the terminating null, so this is an empty file and not a hard
    // link.
    const size_t equals = word.find('=');
    // Tested first, because the target of a link may itself contain '=' or end in '/'.
    if (arrow != std::string::npos) {
        fs::create_symlink(word.substr(arrow + 2), word.substr(0, arrow));
    } else if (word.ends_with('/')) {
        fs::create_directory(word);
    } else if (word.ends_with('|')) {
        EXPECT_EQ(mkfifo(word.substr(0, word.size() - 1).c_str(), 0666), 0);
    } else if (word.at(equals) == word[equals + 1]) {
        fs::create_hard_link(word.substr(equals + 2), word.substr(0, equals));
    } else {
        write_file(word.substr(0, equals), word.substr(equals + 1));
    }
}

// Needs the mode of the name itself, not of a link's target. A FIFO must not reach the default,
// where reading it would wait for a writer.
std::string describe_entry(const std::string& name, mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return "/";
    case S_IFIFO:
        return "|";
    case S_IFLNK:
        return "->" + fs::read_symlink(name).string();
    default:
        return "=" + read_file(name);
    }
}

// Separates only two non-empty texts, so silent copies leave no blank lines or spaces in an
// outcome.
void append(std::string& text, const char* separator, const std::string& more) {
    text += (text.empty() || more.empty() ? "" : separator) + more;
}

} // namespace

void make_tree(const std::string& words) {
    std::istringstream stream{words};
    for (std::string word; stream >> word;) {
        make_entry(word);
    }
}

std::string describe_tree() {
    std::set<std::string> names;
    // Does not descend through symbolic links, and yields names in no fixed order, which the set
    // then sorts.
    for (const auto& entry : fs::recursive_directory_iterator{"."}) {
        names.insert(entry.path().string().substr(2));
    }
    // The first name of an inode in sorted order gets the content and later ones refer to it, as
    // in "a=1 twin==a". Inode numbers alone are compared, so the tree must lie on one file system.
    std::map<ino_t, std::string> first_names;
    std::string words;
    for (const std::string& name : names) {
        const struct stat status = status_of(name);
        const auto [first, is_first] = first_names.emplace(status.st_ino, name);
        append(words, " ",
               name + (is_first ? describe_entry(name, status.st_mode) : "==" + first->second));
    }
    return words;
}

void set_mtime(const std::string& name, timespec time) {
    // The first entry is the access time, which is left as it is.
    const timespec times[] = {{.tv_nsec = UTIME_OMIT}, time};
    EXPECT_EQ(utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
}

const option CREATED_SET = created_set_init;

const option INSTALLING = [](copy_options& options) {
    options.specials_as_regular = options.unlink_before_open = options.use_create_mode = true;
    options.create_mode = 0600;
    created_set_init(options);
};

const option TREES = [](copy_options& options) {
    options.copy_recursively = true;
    options.deref_policy = DEREF_NONE;
};

const option MOVING = [](copy_options& options) {
    TREES(options);
    options.moving = options.keep_links = true;
};

copy_test::copy_test() {
    static char name[] = "copy";
    program_name_set(name);
    start_run();
}

copy_test::~copy_test() {
    end_run();
}

void copy_test::start_run(const std::vector<option>& changes) {
    // Releases the tables of the previous run while options still points to them. On the call from
    // the constructor the sets are null.
    end_run();
    inode_map_init();
    copy_options_clear(options);
    options.deref_policy = DEREF_ALL;
    options.prompt_policy = PROMPT_UNSET;
    options.sparse_mode = SPARSE_AUTO;
    options.copy_data = true;
    // Applied in order over the defaults, so a later change overrides an earlier one.
    for (const option change : changes) {
        change(options);
    }
}

void copy_test::end_run() {
    // Leaves the set pointers in options stale, so a new run or the end of the object must follow.
    inode_map_destroy();
    hash_table_destroy(options.created_set);
    hash_table_destroy(options.seen_sources);
}

// Makes none of the calls that a test can intercept.
std::string copy_test::printed_by(const std::function<void()>& action) {
    FILE* const file = transcript_.get();
    // Sends out what was buffered before, which would otherwise land in the transcript.
    fflush(stdout);
    const long start = ftell(file);
    dup2(fileno(file), STDOUT_FILENO);
    dup2(fileno(file), STDERR_FILENO);
    action();
    // The text must leave the buffer while the descriptor still leads to the transcript.
    fflush(stdout);
    dup2(stdout_.get(), STDOUT_FILENO);
    dup2(stderr_.get(), STDERR_FILENO);

    // The redirected descriptors share the transcript's file offset, so the new text begins at
    // start. Reading to the end leaves the offset right for the next call.
    fseek(file, start, SEEK_SET);
    std::string text;
    for (int byte = getc(file); byte != EOF; byte = getc(file)) {
        text += static_cast<char>(byte);
    }
    return text;
}

std::string copy_test::copy(const std::string& source, const std::string& destination) {
    bool succeeded = false;
    // Starts at true, so that a copy which does not reset it shows up as "[into itself]".
    bool into_itself = true;
    bool settled = options.moving; // The opposite of what a move must begin with.
    const std::string printed = printed_by([&] {
        succeeded =
            copy_path(source.c_str(), destination.c_str(), false, options, into_itself, &settled);
    });
    std::string outcome = std::regex_replace(printed, std::regex{"\\bcopy: |\n$"}, "");
    append(outcome, " ", succeeded ? "" : "[failed]");
    append(outcome, " ", into_itself ? "[into itself]" : "");
    append(outcome, " ", settled ? "[settled]" : "");
    return outcome;
}

void copy_test::check(const std::vector<copy_case>& cases) {
    const fs::path home = fs::current_path();
    for (const copy_case& each : cases) {
        const std::string directory = std::to_string(++cases_checked_);
        SCOPED_TRACE("case " + directory + ": " + each.pairs + " in " + each.before);
        fs::create_directory(directory);
        fs::current_path(directory);
        make_tree(each.before);
        const std::string after = each.after != nullptr ? each.after : describe_tree();

        start_run(each.options);
        std::string outcomes;
        {
            // Begins after start_run and ends with this block, so that neither the setup nor
            // describe_tree meets the failure.
            const auto failure = failing_call(each.failing_call, each.error, each.window);
            std::istringstream pairs{each.pairs};
            for (std::string source, destination; pairs >> source >> destination;) {
                append(outcomes, "\n", copy(source, destination));
            }
        }
        EXPECT_EQ(outcomes, each.outcome);
        EXPECT_EQ(describe_tree(), after);
        fs::current_path(home);
    }
}
