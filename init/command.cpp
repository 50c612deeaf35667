#include "init/command.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <unistd.h>

#include "init/environment.h"
#include "init/event_log.h"
#include "init/run_level.h"

namespace {

constexpr const char* SHELL_PATH = "/bin/sh";
constexpr const char* INITSCRIPT_PATH = "/etc/initscript";
constexpr const char* SHELL_CHARACTERS = "~`!$^&*()=|\\{}[];\"'<>?";
constexpr const char* BLANKS = " \t";
constexpr size_t MAX_WORDS = 14;

struct command_line {
    // Ended by a null pointer. They may point into `text`.
    std::array<const char*, MAX_WORDS + 1> words;
    std::array<char, sizeof "exec " + MAX_PROCESS_LENGTH> text;
};

void use_initscript(command_line& line, const inittab_entry& entry) {
    line.words = {SHELL_PATH,          INITSCRIPT_PATH,          entry.id.data(),
                  entry.levels.data(), action_of(entry).keyword, command_of(entry)};
}

// With "exec" the shell makes way, and the pid in the table is that of the program itself.
void use_shell(command_line& line, const char* command) {
    snprintf(line.text.data(), line.text.size(), "exec %s", command);
    line.words = {SHELL_PATH, "-c", line.text.data()};
}

// A "#" ends the command. The word that it stands in counts, even when nothing is left of it.
void use_words(command_line& line, const char* command) {
    std::string_view{command}.copy(line.text.data(), MAX_PROCESS_LENGTH);
    char* rest = line.text.data();
    for (size_t count = 0; count < MAX_WORDS; ++count) {
        char* const word = strtok_r(count == 0 ? rest : nullptr, BLANKS, &rest);
        if (word == nullptr) {
            return;
        }
        line.words[count] = word;
        if (char* const comment = strchr(word, '#')) {
            *comment = '\0';
            return;
        }
    }
}

void choose_form(command_line& line, const inittab_entry& entry) {
    const char* const command = command_of(entry);
    if (run_level != LEVEL_SINGLE_USER && access(INITSCRIPT_PATH, R_OK) == 0) {
        use_initscript(line, entry);
    } else if (strpbrk(command, SHELL_CHARACTERS) != nullptr) {
        use_shell(line, command);
    } else {
        use_words(line, command);
    }
}

const char* program_of(const command_line& line) {
    return line.words.front() != nullptr ? line.words.front() : "";
}

// Returns the error, if it returns.
int execute_file(const char* file, const command_line& line, char** environment) {
    execve(file, const_cast<char* const*>(line.words.data()), environment);
    return errno;
}

// The library's own search would hand a script without an interpreter line to the shell by itself,
// split as we split it. Such a command is for the shell to read whole.
int search_and_execute(const command_line& line, char** environment) {
    const char* const program = program_of(line);
    const char* const search_path = getenv("PATH");
    if (*program == '\0' || strchr(program, '/') != nullptr || search_path == nullptr) {
        return execute_file(program, line, environment);
    }
    for (const char* directory = search_path;; ++directory) {
        const int length = static_cast<int>(strcspn(directory, ":"));
        std::array<char, PATH_MAX> file;
        const int needed = snprintf(file.data(), file.size(), "%.*s%s%s", length, directory,
                                    length > 0 ? "/" : "", program);
        const int error =
            needed < PATH_MAX ? execute_file(file.data(), line, environment) : ENAMETOOLONG;
        directory += length;
        if (error == ENOEXEC || *directory == '\0') {
            return error;
        }
    }
}

} // namespace

void execute_command(const inittab_entry& entry) {
    const unique_environment environment{build_environment(true)};
    command_line line{};
    choose_form(line, entry);
    if (search_and_execute(line, environment.get()) == ENOEXEC) {
        use_shell(line, command_of(entry));
        execute_file(SHELL_PATH, line, environment.get());
    }
    log_event(TO_BOTH, "cannot execute \"%s\"", program_of(line));
}
