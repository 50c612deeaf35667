// floor_install NAME... DIRECTORY: the least that a program must do to install regular files from
// its working directory.

#include <algorithm>
#include <array>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/guards.h"

namespace {

constexpr mode_t PRIVATE_MODE = 0600;
constexpr mode_t INSTALLED_MODE = 0755;

alignas(4096) std::array<char, 128 * 1024> buffer;

// A short read is taken for the end, so a small file costs one read and one write.
bool copy_data(int from, int to) {
    ssize_t count = 0;
    do {
        count = read(from, buffer.data(), buffer.size());
        if (count < 0 || write(to, buffer.data(), static_cast<size_t>(count)) != count) {
            return false;
        }
    } while (count == std::ssize(buffer));
    return true;
}

bool install_into(const char* directory, const char* name) {
    std::array<char, PATH_MAX> destination;
    stpcpy(stpcpy(stpcpy(destination.data(), directory), "/"), name);
    unlink(destination.data());
    const unique_fd from{open(name, O_RDONLY)};
    const unique_fd to{open(destination.data(), O_WRONLY | O_CREAT | O_EXCL, PRIVATE_MODE)};
    return copy_data(from.get(), to.get()) && fchmod(to.get(), INSTALLED_MODE) == 0;
}

} // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    const char* const directory = argv[argc - 1];
    const auto install = [directory](const char* name) { return install_into(directory, name); };
    return std::all_of(argv + 1, argv + argc - 1, install) ? EXIT_SUCCESS : EXIT_FAILURE;
}
