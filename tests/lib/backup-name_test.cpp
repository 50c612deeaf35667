#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/backup-name.h"
#include "tests/support/intercept.h"
#include "tests/support/outcome.h"
#include "tests/support/scratch.h"

namespace {

// What pathconf returns in place of the file system.
struct name_limit {
    long limit;
    int error = 0;
};
std::optional<name_limit> pretended;

} // namespace

extern "C" long __real_pathconf(const char* name, int question);
extern "C" long __wrap_pathconf(const char* name, int question);

long __wrap_pathconf(const char* name, int question) {
    if (!pretended) {
        return __real_pathconf(name, question);
    }
    if (pretended->error != 0) {
        errno = pretended->error;
    }
    return pretended->limit;
}

namespace {

class backup_name : public in_scratch_directory {
protected:
    ~backup_name() override {
        pretended.reset();
        backup_suffix_text = "~";
    }
};

std::string name_for(const std::string& file, backup_kind kind) {
    return text_or_error(backup_name_for(file.c_str(), kind));
}

TEST_F(backup_name, the_number_is_one_above_the_highest_in_the_directory) {
    const struct {
        std::vector<std::string> present;
        std::string numbered, adaptive;
    } cases[] = {
        {{}, "d/f.~1~", "d/f~"},
        {{"f", "f~", "f.~1~", "f.~3~"}, "d/f.~4~", "d/f.~4~"},
        {{"f.~9~"}, "d/f.~10~", "d/f.~10~"},
        {{"f.~99~", "f.~100~", "f.~2~"}, "d/f.~101~", "d/f.~101~"},
        {{"f.~199~"}, "d/f.~200~", "d/f.~200~"},
        {{"f.~18446744073709551615~"}, "d/f.~18446744073709551616~", "d/f.~18446744073709551616~"},
        {{"f.~0~", "f.~01~", "f.~1x~", "f.~~", "f.~", "f.~5", "f.~5~~", "ff.~5~", "g.~5~"},
         "d/f.~1~",
         "d/f~"},
    };
    for (const auto& [present, numbered, adaptive] : cases) {
        fs::create_directory("d");
        for (const std::string& entry : present) {
            write_file("d/" + entry);
        }
        EXPECT_EQ(name_for("d/f", numbered_backups), numbered);
        EXPECT_EQ(name_for("d/f", adaptive_backups), adaptive);
        EXPECT_EQ(name_for("d/f", suffix_backups), "d/f~");
        fs::remove_all("d");
    }
}

TEST_F(backup_name, the_backup_of_a_directory_stands_beside_it) {
    backup_suffix_text = ".old";
    EXPECT_EQ(name_for("d//", suffix_backups), "d.old");
    EXPECT_EQ(name_for("d/", adaptive_backups), "d.old");
    write_file("d.~7~");
    EXPECT_EQ(name_for("d/", adaptive_backups), "d.~8~");
}

TEST_F(backup_name, a_name_too_long_for_its_directory_is_cut) {
    const std::string longest(255, 'n');
    EXPECT_EQ(name_for(longest, suffix_backups), longest.substr(1) + "~");

    pretended = {.limit = 20};
    EXPECT_EQ(name_for("d/averyveryverylongname", suffix_backups), "d/averyveryverylongna~");
    EXPECT_EQ(name_for("d/averyveryverylongname", numbered_backups), "d/averyveryverylongna~");
    EXPECT_EQ(name_for("d/seventeen-letters", numbered_backups), "d/seventeen-letters~");
    EXPECT_EQ(name_for("d/sixteen--letters", numbered_backups), "d/sixteen--letters.~1~");

    pretended = {.limit = -1};
    EXPECT_EQ(name_for(longest, suffix_backups), longest + "~");
    pretended = {.limit = -1, .error = EIO};
    EXPECT_EQ(name_for(longest, suffix_backups), longest.substr(1) + "~");
}

TEST_F(backup_name, an_earlier_backup_is_safe_when_the_directory_cannot_be_listed) {
    write_file("f.~1~");
    for (const char* call : {"opendir", "readdir"}) {
        const auto failure = failing_call(call, EACCES);
        EXPECT_EQ(name_for("f", numbered_backups), "EEXIST");
        EXPECT_EQ(name_for("g", numbered_backups), "g.~1~");
        EXPECT_EQ(name_for("f", adaptive_backups), "f~");
    }
    const auto failure = failing_call("lstat", EIO);
    EXPECT_EQ(name_for("g", numbered_backups), "EIO");
}

TEST_F(backup_name, an_earlier_backup_is_safe_when_the_number_is_cut_off) {
    const std::string file(251, 'n');
    write_file(file + ".~8~");
    fs::create_symlink("nowhere", file + "~");
    EXPECT_EQ(name_for(file, numbered_backups), file + ".~9~");
    write_file(file + ".~9~");
    EXPECT_EQ(name_for(file, numbered_backups), "EEXIST");
    EXPECT_EQ(name_for(file, adaptive_backups), "EEXIST");
    EXPECT_EQ(name_for(file, suffix_backups), file + "~");
}

TEST_F(backup_name, a_file_is_never_its_own_backup) {
    EXPECT_EQ(name_for(std::string(254, 'n') + "~", suffix_backups), "EEXIST");
}

TEST(backup_type, the_argument_comes_before_the_environment_and_empty_means_unset) {
    const struct {
        const char *argument, *environment;
        backup_kind kind;
    } cases[] = {
        {"none", "t", disabled_backups},   {"off", "bad", disabled_backups},
        {"s", "", suffix_backups},         {"", "never", suffix_backups},
        {"ex", "t", adaptive_backups},     {"nil", "t", adaptive_backups},
        {"nu", "never", numbered_backups}, {nullptr, "t", numbered_backups},
        {nullptr, "", adaptive_backups},
    };
    for (const auto& [argument, environment, kind] : cases) {
        setenv("VERSION_CONTROL", environment, 1);
        EXPECT_EQ(backup_type_from_option("backup type", argument), kind);
    }
    unsetenv("VERSION_CONTROL");
    EXPECT_EQ(backup_type_from_option("backup type", nullptr), adaptive_backups);
}

TEST(backup_type, a_bad_keyword_is_blamed_on_its_origin_and_ends_in_the_hook) {
    EXPECT_EXIT(std::ignore = backup_type_from_option("backup type", "n"),
                testing::ExitedWithCode(1), "ambiguous argument 'n' for 'backup type'");
    EXPECT_EXIT(
        {
            keyword_die_hook = [] { exit(7); };
            setenv("VERSION_CONTROL", "foo", 1);
            std::ignore = backup_type_from_option("backup type", nullptr);
        },
        testing::ExitedWithCode(7), "invalid argument 'foo' for '\\$VERSION_CONTROL'");
}

} // namespace
