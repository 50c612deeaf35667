// poolfeed: hands standard input to the kernel's entropy pool, crediting every bit of it.

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <linux/random.h>
#include <sys/ioctl.h>

#include "lib/guards.h"

namespace {

constexpr const char* RANDOM_DEVICE = "/dev/random";
constexpr size_t BLOCK_BYTES = 1024;

constexpr const char* HELP = "poolfeed, an RNDADDENTROPY ioctl wrapper\n"
                             "\n"
                             "Usage: $ENTROPY_GENERATOR | poolfeed\n"
                             "\n"
                             "WARNING!  This program is dangerous, and relies on your entropy\n"
                             "generator producing adequate output.  Inadequate entropy generation\n"
                             "fed to the primary pool is a security risk to the system.\n";

// The kernel's rand_pool_info, with room for the data that follows it.
struct entropy_block {
    int32_t entropy_count;
    int32_t buf_size;
    std::array<std::byte, BLOCK_BYTES> buf;
};
static_assert(offsetof(entropy_block, entropy_count) == offsetof(rand_pool_info, entropy_count));
static_assert(offsetof(entropy_block, buf_size) == offsetof(rand_pool_info, buf_size));
static_assert(offsetof(entropy_block, buf) == offsetof(rand_pool_info, buf));
// The target's kernel knows the request by this number, whatever the cross compiler's headers say.
#if defined(__powerpc__) && !defined(__powerpc64__)
static_assert(RNDADDENTROPY == 0x80085203);
#endif

[[nodiscard]] int report_failure(const char* subject) {
    perror(subject);
    return EXIT_FAILURE;
}

[[nodiscard]] int feed_pool(int device) {
    entropy_block block{};
    while (feof(stdin) == 0) {
        const size_t size = fread(block.buf.data(), 1, block.buf.size(), stdin);
        const int read_error = errno;
        block.buf_size = static_cast<int32_t>(size);
        block.entropy_count = block.buf_size * CHAR_BIT;
        // What arrived before a read error is as good as the rest, so it goes in first.
        if (size > 0 && ioctl(device, RNDADDENTROPY, &block) != 0) {
            return report_failure("RNDADDENTROPY");
        }
        if (ferror(stdin) != 0) {
            errno = read_error;
            return report_failure("standard input");
        }
    }
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::any_of(argv + 1, argv + argc,
                                [](std::string_view word) { return word == "--help"; })) {
        fputs(HELP, stderr);
        return EXIT_FAILURE;
    }
    const unique_fd device{open(RANDOM_DEVICE, O_WRONLY | O_CLOEXEC)};
    return device ? feed_pool(device.get()) : report_failure(RANDOM_DEVICE);
}
