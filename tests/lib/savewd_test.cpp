/*
 * Changes directory through a savewd and checks that the process finds its way back, or reports
 * that it cannot. The start is normally kept as an open descriptor. Where it cannot be opened, a
 * forked worker makes the changes while the parent stays put and collects its status. The tests
 * cover single steps, whole lists of operands, injected failures, and what the parent makes of a
 * worker's output or death.
 */
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>

#include <gmock/gmock.h>

#include "lib/savewd.h"
#include "tests/support/intercept.h"
#include "tests/support/outcome.h"
#include "tests/support/scratch.h"

namespace {

using testing::ElementsAre;

class saved_directory : public in_scratch_directory {
protected:
    saved_directory() {
        fs::create_directories("a/b");
        fs::create_directory_symlink("a", "link");
    }

    // Asks the system for the real position, as a path from the scratch directory, which itself
    // gives ".".
    std::string here() const { return fs::current_path().lexically_relative(root); }

    savewd wd;
};

// Starts where the user may search and write but not read, so that saving takes a worker.
class unreadable_directory : public saved_directory {
protected:
    // Members are set up before this body runs, so `user` is already in effect. Permission bits do
    // not hold back root, who could still open the directory.
    unreadable_directory() { fs::permissions(".", fs::perms{0311}); }

    as_ordinary_user user;
};

using action = std::function<int(const char* operand, savewd& wd)>;

// The library hands its callback a void pointer, so the action travels by address and a lambda
// without captures calls it. The names are taken by value because the operands point into them as
// writable text, and they must not be moved or resized once those pointers exist.
int for_each(std::vector<std::string> names, action act) {
    std::vector<char*> operands;
    for (std::string& name : names) {
        operands.push_back(name.data());
    }
    const auto call = [](char* operand, savewd& wd, void* argument) {
        return (*static_cast<action*>(argument))(operand, wd);
    };
    return savewd_for_each_operand(operands.size(), operands.data(), call, &act);
}

TEST_F(saved_directory, a_restore_undoes_every_step_even_after_a_failed_one) {
    // Restoring before any change is no error.
    EXPECT_EQ(savewd_restore(wd, 0), 0);
    // The second round shows that a restore keeps the saved directory for further use.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(savewd_chdir(wd, "link", 0, nullptr), 0);
        EXPECT_EQ(savewd_chdir(wd, "b", SAVEWD_NOFOLLOW, nullptr), 0);
        EXPECT_EQ(error_of(savewd_chdir(wd, "missing", 0, nullptr)), ENOENT);
        EXPECT_EQ(here(), "a/b");
        EXPECT_EQ(savewd_restore(wd, 0), 0);
        EXPECT_EQ(here(), ".");
    }
    savewd_finish(wd);
    EXPECT_EQ(savewd_chdir(wd, "a", 0, nullptr), 0);
    EXPECT_EQ(here(), "a");
    // Finishing gave up the way back, so the change of directory still works but a restore fails
    // an assertion. The expected message needs a build with assertions enabled.
    EXPECT_DEATH(std::ignore = savewd_restore(wd, 0), "lib/savewd.*savewd_restore");
}

TEST_F(saved_directory, options_decide_what_is_opened_and_entered) {
    const as_ordinary_user user;
    // Mode 0300 lets the owner enter the directory but not open it for reading.
    ASSERT_EQ(mkdir("closed", 0300), 0);
    // SAVEWD_SKIP_IF_OPEN stays outside "a", which could be opened, but enters "closed", which
    // could not. SAVEWD_NEED_READ turns the failed opening into a failure of the call, and the
    // position stays the same.
    const struct {
        const char* dir;
        int options, result, open_error;
        const char* where;
    } cases[] = {
        {"link", 0, 0, 0, "a"},
        {"link", SAVEWD_NOFOLLOW, -1, ENOTDIR, "."},
        {"a", SAVEWD_SKIP_IF_OPEN, 0, 0, "."},
        {"closed", SAVEWD_SKIP_IF_OPEN, 0, EACCES, "closed"},
        {"closed", SAVEWD_NEED_READ, -1, EACCES, "."},
    };
    for (const auto& [dir, options, result, open_error, where] : cases) {
        SCOPED_TRACE(testing::Message() << dir << " with options " << options);
        savewd_open_result opened;
        savewd_reset(wd);
        EXPECT_EQ(savewd_chdir(wd, dir, options, &opened), result);
        EXPECT_EQ(opened.error, open_error);
        EXPECT_EQ(!opened.directory, open_error != 0);
        EXPECT_EQ(here(), where);
        EXPECT_EQ(savewd_restore(wd, 0), 0);
        savewd_finish(wd);
    }
}

TEST_F(saved_directory, a_lost_way_back_fails_every_restore) {
    // The fork row also needs the opening of the start to fail, with ESTALE, before a worker is
    // tried at all.
    const struct {
        const char* call;
        int error, open_error;
    } cases[] = {{"open", EMFILE, 0}, {"fork", EAGAIN, ESTALE}, {"fchdir", EIO, 0}};
    for (const auto& [call, error, open_error] : cases) {
        SCOPED_TRACE(call);
        // The round before ended in "a" with no way back, so the test returns by itself.
        fs::current_path(root);
        savewd_reset(wd);
        const auto open_failure = failing_call("open", open_error, {.times = 1});
        const auto failure = failing_call(call, error, {.times = 1});
        EXPECT_EQ(savewd_chdir(wd, "a", 0, nullptr), 0);
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The injected failure happens once. The second attempt must report the remembered
            // error itself, and a cleared errno keeps an old value from passing for it.
            errno = 0;
            EXPECT_EQ(error_of(savewd_restore(wd, 0)), error);
        }
        EXPECT_EQ(savewd_error_code(wd), error);
        EXPECT_EQ(here(), "a");
        savewd_finish(wd);
    }
}

TEST_F(saved_directory, only_relative_operands_are_taken_back_to_the_start) {
    std::vector<std::string> starts;
    // An absolute operand works from anywhere, so no restore comes before it. The third call
    // starts in "a", where the second ended, while the fourth is relative and starts at "." again.
    const int status = for_each({root / "a", "a", root / "a/b", "a", root}, [&](auto dir, auto& w) {
        starts.push_back(here());
        EXPECT_EQ(savewd_chdir(w, dir, 0, nullptr), 0);
        return starts.size() == 2 ? 5 : 1;
    });
    // The highest status wins, here from the second call, although later ones return 1.
    EXPECT_EQ(status, 5);
    EXPECT_THAT(starts, ElementsAre(".", ".", "a", ".", "a"));
    EXPECT_EQ(for_each({}, nullptr), 0);
}

TEST_F(saved_directory, every_relative_operand_learns_of_a_failed_restore) {
    const auto failure = failing_call("fchdir", EIO, {.times = 1});
    std::vector<int> errors;
    for_each({"a", "b", "last"}, [&](auto dir, auto& w) {
        errors.push_back(savewd_error_code(w));
        return savewd_chdir(w, dir, 0, nullptr);
    });
    // fchdir would work again by the third operand, but the position is already lost, so the error
    // stays.
    EXPECT_THAT(errors, ElementsAre(0, EIO, EIO));
}

TEST_F(unreadable_directory, workers_take_each_operand_once_and_hand_back_their_status) {
    // Parent and worker share this descriptor across the fork, and dprintf writes without a
    // buffer, so lines are neither lost nor doubled.
    const unique_fd log{open("log", O_WRONLY | O_CREAT | O_APPEND, 0644)};
    // While SIGCHLD is ignored, the kernel discards the status of a finished child, so the library
    // has to deal with an inherited setting like this to get the 3.
    const auto previous = signal(SIGCHLD, SIG_IGN);
    const int status = for_each({"a", root / "a/b", "link/b", "a"}, [&](auto dir, auto& w) {
        // The parent gets this answer and must do nothing, or operands would be logged twice.
        // SAVEWD_NOFOLLOW concerns the last part of a path, so "link/b" is still accepted.
        if (savewd_chdir(w, dir, SAVEWD_NOFOLLOW, nullptr) == SAVEWD_LEFT_TO_WORKER) {
            return 0;
        }
        dprintf(log.get(), "%s ", here().c_str());
        return dir[0] == '/' ? 3 : 0;
    });
    signal(SIGCHLD, previous);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(read_file(root / "log"), "a a/b a/b a ");
}

// Exits with what the parent makes of a worker that does `work`.
[[noreturn]] void run_worker(const std::function<void()>& work) {
    savewd wd;
    // The worker gets 0 and does the work. The parent gets another value, skips it and learns the
    // outcome from the restore.
    if (savewd_chdir(wd, "a", 0, nullptr) == 0) {
        work();
    }
    const int status = savewd_restore(wd, 0);
    // _exit does not flush stdio buffers, so the parent's own output is written first.
    fflush(stdout);
    _exit(status);
}

TEST_F(unreadable_directory, buffered_output_is_written_once_or_its_loss_is_a_failure) {
    const auto print_to = [](const char* file, const char* before) {
        ASSERT_NE(freopen(file, "w", stdout), nullptr);
        // This text is still buffered when the process forks. Unless it is flushed before, both
        // processes would write it.
        fputs(before, stdout);
        run_worker([] { fputs("worker", stdout); });
    };
    EXPECT_EXIT(print_to("out", "parent "), testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file("out"), "parent worker");
    // /dev/full accepts the opening and refuses the data, so the loss shows up when the worker
    // flushes.
    EXPECT_EXIT(print_to("/dev/full", ""), testing::ExitedWithCode(1), "write error: No space");
}

TEST_F(unreadable_directory, a_killed_worker_is_never_a_success) {
    const auto die = [] {
        signal(SIGTERM, SIG_DFL);
        raise(SIGTERM);
    };
    EXPECT_EXIT(run_worker(die), testing::KilledBySignal(SIGTERM), "");
    // The parent repeats the signal that killed its worker. If it ignores that signal it survives
    // and must then exit with 1. The worker inherits the setting, which is why `die` restores the
    // default first.
    EXPECT_EXIT((signal(SIGTERM, SIG_IGN), run_worker(die)), testing::ExitedWithCode(1), "");
}

} // namespace
