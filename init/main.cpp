// init has two roles. As process 1 it brings the machine up and supervises it; as any other
// process it sends process 1 a request.

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include <selinux/selinux.h>
#include <sys/stat.h>
#include <unistd.h>

#include "init/boot_steps.h"
#include "init/client.h"
#include "init/memory.h"
#include "init/process_title.h"
#include "init/reexec.h"
#include "init/run_level.h"
#include "init/saved_state.h"
#include "init/supervisor.h"

namespace {

constexpr mode_t CREATION_MASK = 022;
constexpr std::string_view BOOTABLE_LEVELS = "0123456789sS";

const char* last_component(const char* path) {
    const char* const slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool is_process_one(std::span<char*> words) {
    return getpid() == 1 || std::ranges::any_of(words, [](std::string_view word) {
               return word == "-i" || word == "--init";
           });
}

// The kernel passes on every word of its command line that it does not know, so none is an error.
void read_boot_arguments(std::span<char*> words) {
    for (size_t index = 0; index < words.size(); ++index) {
        const std::string_view word = words[index];
        if (word == "single" || word == "-s") {
            default_level_arg = LEVEL_SINGLE_USER;
        } else if (word == "auto" || word == "-a") {
            setenv("AUTOBOOT", "YES", 1);
        } else if (word == "emergency" || word == "-b") {
            emergency_shell = true;
        } else if (word == "-z") {
            ++index;
        } else if (word.size() == 1 && is_among(word.front(), BOOTABLE_LEVELS)) {
            default_level_arg = upper_case(word.front());
        }
    }
}

// Only an execution moves this process into the domain that the new policy has for it.
void load_security_policy(char** argv) {
    if (getenv("SELINUX_INIT") != nullptr || is_selinux_enabled() == 1) {
        return;
    }
    int enforcing = 0;
    if (selinux_init_load_policy(&enforcing) == 0) {
        setenv("SELINUX_INIT", "YES", 1);
        execv(self_path, argv);
    } else if (enforcing > 0) {
        fputs("Unable to load SELinux Policy. Machine is in enforcing mode. Halting now.\n",
              stderr);
        exit(EXIT_FAILURE);
    }
}

void take_over(std::span<char*> arguments) {
    // Even with a part of the state, going on is better than booting a running machine again.
    load_saved_state();
    self_path = dup_string(arguments.front());
    reloaded = true;
    claim_title_area(arguments);
    show_level_in_title();
}

void start_afresh(std::span<char*> arguments) {
    read_boot_arguments(arguments.subspan(1));
    load_security_policy(arguments.data());
    claim_title_area(arguments);
    std::ranges::fill(arguments.subspan(1), nullptr);
    set_process_title("init boot");
}

} // namespace

int main(int argc, char** argv) {
    assert(argc > 0);
    const std::span<char*> arguments{argv, argv + argc};
    const char* const program_name = last_component(arguments.front());
    umask(CREATION_MASK);
    if (geteuid() != 0) {
        fprintf(stderr, "%s: must be superuser.\n", program_name);
        return EXIT_FAILURE;
    }
    if (!is_process_one(arguments.subspan(1))) {
        return run_client(program_name, argc, argv);
    }
    if (take_state_signature()) {
        take_over(arguments);
    } else {
        start_afresh(arguments);
    }
    supervise();
}
