// The tests' hands inside a guest, which has no shell.
//
// Without arguments it serves the second serial line: each line that arrives is a command, with
// tabs between its words, and is answered with what the command printed, a NUL, its exit status
// and a newline. With arguments it runs that one command. A command is one of the few below, or
// else a program.

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include <error.h>
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

// Last, because its macros break <sys/wait.h>.
#include <linux/keyboard.h>

namespace {

constexpr const char* SERIAL_LINE = "/dev/ttyS1";
constexpr const char* LABEL = "security.selinux";
constexpr int SIGNAL_STATUS_BASE = 128;

template <typename Result>
Result must(Result result, const char* what) {
    if (result < 0) {
        error(EXIT_FAILURE, errno, "%s", what);
    }
    return result;
}

void read_from(const char* file) {
    must(dup2(must(open(file, O_RDONLY), file), STDIN_FILENO), "dup2");
}

[[noreturn]] void run(char** words);

// say WORD
void say(char** words) {
    puts(words[0]);
}

// pause
void wait_for_ever(char**) {
    pause();
}

// mount TYPE DIRECTORY
void mount_new(char** words) {
    must(mount(words[0], words[1], words[0], 0, nullptr), words[1]);
}

// cd DIRECTORY COMMAND...
void run_in_directory(char** words) {
    must(chdir(words[0]), words[0]);
    run(words + 1);
}

// from FILE COMMAND...
void run_with_input(char** words) {
    read_from(words[0]);
    run(words + 1);
}

// dump FILE, in hexadecimal
void dump(char** words) {
    read_from(words[0]);
    for (int byte = getchar(); byte != EOF; byte = getchar()) {
        printf("%02x", byte);
    }
}

// status FILE, as mode, inode number, user, group, size and modification time
void print_status(char** words) {
    struct stat file {};
    must(lstat(words[0], &file), words[0]);
    printf("%u %ju %u %u %jd %jd", file.st_mode, uintmax_t{file.st_ino}, file.st_uid, file.st_gid,
           intmax_t{file.st_size}, intmax_t{file.st_mtime});
}

// symlink TARGET NAME
void make_symlink(char** words) {
    must(symlink(words[0], words[1]), words[1]);
}

// fifo NAME
void make_fifo(char** words) {
    must(mkfifo(words[0], S_IRUSR | S_IWUSR), words[0]);
}

// label FILE
void print_label(char** words) {
    std::array<char, NAME_MAX> label{};
    must(lgetxattr(words[0], LABEL, label.data(), label.size() - 1), words[0]);
    fputs(label.data(), stdout);
}

// set-label FILE LABEL
void set_label(char** words) {
    must(lsetxattr(words[0], LABEL, words[1], strlen(words[1]) + 1, 0), words[0]);
}

// bind-request-key: the kernel's own key map has no key for the keyboard request; this makes it F1.
void bind_request_key(char**) {
    const kbentry key{.kb_table = K_NORMTAB, .kb_index = KEY_F1, .kb_value = K_SPAWNCONSOLE};
    must(ioctl(must(open("/dev/tty0", O_RDWR | O_NOCTTY), "/dev/tty0"), KDSKBENT, &key), "key");
}

struct command {
    std::string_view name;
    void (*action)(char** words);
};

constexpr command COMMANDS[] = {
    {"say", say},
    {"pause", wait_for_ever},
    {"mount", mount_new},
    {"cd", run_in_directory},
    {"from", run_with_input},
    {"dump", dump},
    {"status", print_status},
    {"symlink", make_symlink},
    {"fifo", make_fifo},
    {"label", print_label},
    {"set-label", set_label},
    {"bind-request-key", bind_request_key},
};

void run(char** words) {
    const auto* const found = std::ranges::find(COMMANDS, words[0], &command::name);
    if (found != std::end(COMMANDS)) {
        found->action(words + 1);
    } else {
        must(execvp(words[0], words), words[0]);
    }
    exit(EXIT_SUCCESS);
}

int run_in_child(char* line) {
    if (must(fork(), "fork") == 0) {
        std::vector<char*> words;
        do {
            words.push_back(strsep(&line, "\t"));
        } while (words.back() != nullptr);
        read_from("/dev/null");
        run(words.data());
    }
    int status = 0;
    must(wait(&status), "wait");
    return WIFEXITED(status) ? WEXITSTATUS(status) : SIGNAL_STATUS_BASE + WTERMSIG(status);
}

void answer(int status) {
    dprintf(STDOUT_FILENO, "%c%d\n", '\0', status);
}

void serve() {
    const int line = must(open(SERIAL_LINE, O_RDWR | O_NOCTTY | O_CLOEXEC), SERIAL_LINE);
    termios modes{};
    must(tcgetattr(line, &modes), "tcgetattr");
    cfmakeraw(&modes);
    cfsetspeed(&modes, B115200);
    must(tcsetattr(line, TCSANOW, &modes), "tcsetattr");
    must(dup2(line, STDOUT_FILENO), "dup2");
    must(dup2(line, STDERR_FILENO), "dup2");

    FILE* const requests = fdopen(line, "r");
    std::array<char, LINE_MAX> request{};
    answer(EXIT_SUCCESS); // Tells the other end that the line is open.
    while (fgets(request.data(), request.size(), requests) != nullptr) {
        request[strcspn(request.data(), "\n")] = '\0';
        answer(run_in_child(request.data()));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        run(argv + 1);
    }
    serve();
}
