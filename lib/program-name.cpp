/*
 * Derives the program's name from argv[0] and stores it in command_name and in the glibc variables
 * for messages. The names point into argv[0] itself, which must therefore stay in place.
 * "/x/.libs/lt-cp" becomes "cp", while a name outside such a directory is kept whole.
 */
#include "lib/program-name.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

const char* command_name = nullptr;
int failure_status = EXIT_FAILURE;

namespace {

constexpr std::string_view BUILD_DIRECTORY = "/.libs/";
constexpr std::string_view BUILD_PREFIX = "lt-";

// The last component of `name` when that lies directly in a build directory, else null.
char* name_in_build_directory(char* name) {
    char* const slash = strrchr(name, '/');
    // The view includes the slash, so "/x/.libs/cp" matches, but "/x/a.libs/cp" does not.
    if (slash == nullptr || !std::string_view{name, slash + 1}.ends_with(BUILD_DIRECTORY)) {
        return nullptr;
    }
    return slash + 1;
}

} // namespace

void program_name_set(char* argv0) {
    if (argv0 == nullptr) {
        fputs("A NULL argv[0] was passed through an exec system call.\n", stderr);
        abort();
    }
    char* name = argv0;
    if (char* const base = name_in_build_directory(argv0)) {
        name = base;
        if (std::string_view{base}.starts_with(BUILD_PREFIX)) {
            name += BUILD_PREFIX.size();
            program_invocation_short_name = name;
        }
    }
    command_name = name;
    program_invocation_name = name;
}
