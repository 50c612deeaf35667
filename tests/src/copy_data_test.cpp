// The bytes of a copy, and where its holes are.
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>

#include "src/copy_data.h"
#include "tests/src/copy_fixture.h"

namespace {

constexpr off_t KIB = 1024;
constexpr off_t MIB = 1024 * KIB;

constexpr option NO_HOLES = SET<&copy_options::sparse_mode, SPARSE_NEVER>;
constexpr option SAME_HOLES = SET<&copy_options::sparse_mode, SPARSE_AUTO>;
constexpr option MORE_HOLES = SET<&copy_options::sparse_mode, SPARSE_ALWAYS>;

// When a source is written, byte fills the stretch; a staged answer uses just start and length.
struct stretch {
    off_t start;
    off_t length;
    char byte = 'x';
};

// The extent map that the kernel is made to answer with, one list for each request.
std::vector<std::vector<stretch>> staged_answers;

// Writes the stretches in order, so a later one overlays an earlier one, and leaves a hole
// wherever none reaches. A stretch of byte 0 is data that happens to be zero, not a hole.
unique_fd make_source(off_t size, const std::vector<stretch>& stretches) {
    unique_fd file{open("a", O_WRONLY | O_CREAT | O_TRUNC, 0644)};
    for (const auto& [start, length, byte] : stretches) {
        const std::string bytes(static_cast<size_t>(length), byte);
        EXPECT_EQ(pwrite(file.get(), bytes.data(), bytes.size(), start), length);
    }
    EXPECT_EQ(ftruncate(file.get(), size), 0);
    return file;
}

// How much of the file is not a hole.
off_t data_bytes(const char* name) {
    const unique_fd file{open(name, O_RDONLY)};
    off_t total = 0;
    // Hops from data to the next hole. The end of a file counts as a hole, so the last stretch is
    // closed too, and SEEK_DATA fails once no data follow, which ends the loop; an empty file
    // gives 0.
    for (off_t start = 0, end = 0; (start = lseek(file.get(), end, SEEK_DATA)) >= 0;) {
        end = lseek(file.get(), start, SEEK_HOLE);
        total += end - start;
    }
    return total;
}

class data : public copy_test {
protected:
    // The list is global, so answers left over from one test would otherwise reach the next.
    ~data() override { staged_answers.clear(); }

    // Copies "a" and returns the data_bytes of the copy.
    off_t faithful_copy(option policy) {
        start_run({policy});
        EXPECT_EQ(copy("a", "b"), "");
        EXPECT_TRUE(read_file("a") == read_file("b"));
        return data_bytes("b");
    }
};

TEST_F(data, every_size_arrives_whole) {
    for (const off_t size : {0, 1, 4095, 131071, 131072, 131073, 400001}) {
        SCOPED_TRACE(size);
        std::string bytes;
        while (std::ssize(bytes) < size) {
            // Runs from 1 to 251 and starts again, so there is no zero byte that MORE_HOLES could
            // turn into a hole, and the repetition does not line up with blocks of a power of two.
            bytes += static_cast<char>(bytes.size() % 251 + 1);
        }
        write_file("a", bytes);
        const auto maps = counted_call("ioctl"); // A file without holes has no need of one.
        EXPECT_EQ(faithful_copy(SAME_HOLES), size);
        EXPECT_EQ(faithful_copy(MORE_HOLES), size);
        EXPECT_EQ(maps.count(), 0);
    }
}

TEST_F(data, the_policy_decides_what_becomes_a_hole) {
    const struct {
        off_t size;
        std::vector<stretch> stretches;
        off_t same, more, without_map; // In KiB.
    } cases[] = {
        {MIB, {}, 0, 0, 0},
        {MIB, {{0, 64 * KIB}}, 64, 64, 128},
        {MIB, {{960 * KIB, 64 * KIB}}, 64, 64, 128},
        {2 * MIB, {{0, 64 * KIB}, {MIB, 256 * KIB, 0}}, 320, 64, 128},
        {MIB + 1, {{0, MIB + 1, 0}, {128 * KIB - 1, 1}, {256 * KIB, 1}}, 1024, 256, 1024},
    };
    // Without a map, zeros are found by blocks of 128 KiB: in the fourth case the 64 KiB of 'x'
    // cost one whole block, while with a map SAME_HOLES keeps 64 + 256 KiB, written zeros
    // included. The last source has no hole, so SAME_HOLES copies it all; MORE_HOLES keeps the two
    // blocks that hold an 'x', at 128 KiB - 1 and at 256 KiB. The division drops the odd byte.
    for (const auto& [size, stretches, same, more, without_map] : cases) {
        SCOPED_TRACE(testing::Message() << size << " bytes with " << same << " KiB of data");
        make_source(size, stretches);
        EXPECT_EQ(faithful_copy(NO_HOLES), size);
        EXPECT_EQ(faithful_copy(SAME_HOLES) / KIB, same);
        EXPECT_EQ(faithful_copy(MORE_HOLES) / KIB, more);

        const auto no_map = failing_call("ioctl", EOPNOTSUPP);
        EXPECT_EQ(faithful_copy(SAME_HOLES) / KIB, without_map);
        EXPECT_EQ(faithful_copy(NO_HOLES), size);
    }
}

TEST_F(data, maps_of_any_length_are_followed) {
    for (const off_t count : {71, 72, 73, 145, 300}) {
        SCOPED_TRACE(count);
        std::vector<stretch> stretches;
        for (off_t i = 0; i < count; ++i) {
            // The gap of 12 KiB keeps neighbours from merging into one extent, and the changing
            // letter exposes an extent copied to the wrong place.
            stretches.push_back({i * 16 * KIB, 4 * KIB, static_cast<char>('a' + i % 26)});
        }
        make_source(count * 16 * KIB, stretches);
        EXPECT_EQ(faithful_copy(SAME_HOLES), count * 4 * KIB);
    }
}

TEST_F(data, holes_beyond_four_gibibytes_are_kept_and_never_read) {
    constexpr off_t FAR = 5 * KIB * MIB;
    make_source(2 * FAR, {{FAR, 4 * KIB}});
    // One read suffices for the 4 KiB of data; a second attempt, as for a hole, would fail the
    // copy. The result is checked by its size and first data, since faithful_copy would load 10
    // GiB twice.
    const auto reads = failing_call("read", EIO, {.after = 1});
    EXPECT_EQ(copy("a", "b"), "");
    EXPECT_EQ(status_of("b").st_size, 2 * FAR);
    const unique_fd file{open("b", O_RDONLY)};
    EXPECT_EQ(lseek(file.get(), 0, SEEK_DATA), FAR);
}

TEST_F(data, blocks_reserved_beyond_the_end_are_no_part_of_the_file) {
    // The reservation straddles the end, starts right at it, or lies 1 MiB past it. The size stays
    // 1 MiB, which faithful_copy verifies by comparing contents.
    for (const off_t reserved_at : {MIB - 8 * KIB, MIB, 2 * MIB}) {
        SCOPED_TRACE(reserved_at);
        const unique_fd file = make_source(MIB, {{0, 4 * KIB}});
        ASSERT_EQ(fallocate(file.get(), FALLOC_FL_KEEP_SIZE, reserved_at, 64 * KIB), 0);
        for (const option policy : {NO_HOLES, SAME_HOLES, MORE_HOLES}) {
            faithful_copy(policy);
        }
    }
}

TEST_F(data, extents_that_overlap_are_trimmed_and_a_map_that_stalls_is_not_trusted) {
    make_source(MIB, {{0, 12 * KIB, 'a'}, {512 * KIB, 8 * KIB, 'b'}});
    // The second extent adds just 8 to 12 KiB, and the second answer repeats the extent at 512 KiB
    // at its full length: 12 + 8 = 20 KiB. The empty list ends the map.
    staged_answers = {
        {{0, 8 * KIB}, {4 * KIB, 8 * KIB}, {512 * KIB, 4 * KIB}}, {{512 * KIB, 8 * KIB}}, {}};
    EXPECT_EQ(faithful_copy(SAME_HOLES), 20 * KIB);

    // An extent that goes back to the start discredits the map before anything is copied, so
    // blocks are scanned instead: the data touch two of 128 KiB.
    staged_answers = {{{0, 8 * KIB}, {0, 4 * KIB}}};
    EXPECT_EQ(faithful_copy(SAME_HOLES), 256 * KIB);

    // Here the first answer was usable and the next makes no progress, so the copy fails. The
    // options are still those of the last faithful_copy.
    staged_answers = {{{0, 8 * KIB}}, {{0, 8 * KIB}}};
    EXPECT_EQ(copy("a", "b"), "'a': failed to get extents info: Input/output error [failed]");
}

TEST_F(data, every_failure_is_reported) {
    const struct {
        option policy;
        const char* call;
        int after;
        std::string message;
    } cases[] = {
        {SAME_HOLES, "read", 0, "error reading 'a'"},
        {SAME_HOLES, "write", 0, "error writing 'b'"},
        {SAME_HOLES, "lseek", 0, "cannot lseek 'a'"},
        {SAME_HOLES, "lseek", 1, "cannot lseek 'b'"},
        {MORE_HOLES, "lseek", 2, "cannot lseek 'b'"},
        {SAME_HOLES, "ftruncate", 0, "failed to extend 'b'"},
        {NO_HOLES, "write", 0, "'b': write failed"},
        {NO_HOLES, "write", 2, "failed to extend 'b'"},
    };
    // The only data are zeros, which SAME_HOLES must write and MORE_HOLES may skip, so the
    // policies take different paths to their errors.
    make_source(MIB, {{64 * KIB, 4 * KIB, 0}});
    for (const auto& [policy, call, after, message] : cases) {
        start_run({policy});
        const auto failure = failing_call(call, EIO, {.after = after});
        EXPECT_EQ(copy("a", "b"), message + ": Input/output error [failed]");
    }
}

TEST_F(data, a_pipe_is_read_to_its_end_and_gets_no_holes) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const unique_fd reading{ends[0]};
    const unique_fd writing{ends[1]};
    const std::string name = "/proc/self/fd/" + std::to_string(ends[0]);
    // All zeros, so MORE_HOLES would seek over them if the destination could seek. The 8 KiB fit
    // into the pipe, which nobody reads until the second copy.
    make_source(8 * KIB, {});
    start_run({MORE_HOLES});
    EXPECT_EQ(copy("a", name), "");

    // The engine holds the pipe open by the time of its first read.
    start_run({INSTALLING});
    // A pipe ends when its last writer is gone. Putting the read end in place of the write end
    // achieves that, while the descriptor stays valid for its owner to close.
    const intercepted_call last_writer_leaves{
        "read", [&] { return dup2(ends[0], ends[1]) < 0 ? errno : 0; }};
    const auto interruption = failing_call("read", EINTR, {.times = 1});
    make_tree("b->a");
    EXPECT_EQ(copy(name, "b"), "");
    EXPECT_EQ(data_bytes("b"), 8 * KIB);
}

TEST(buffer_size, suits_both_preferences_within_the_cap) {
    // Each row is two preferences, the cap and the result. Zero means no preference. For 4 and 6
    // the multiple 12 is taken if the cap allows it, else the first preference, and the cap itself
    // if that is too large. With a 64-bit size_t, SIZE_MAX - 1 is a multiple of 7 and thus the
    // answer, although the product would overflow.
    const size_t cases[][4] = {
        {0, 0, 10000, 8192}, {0, 0, 100, 100},
        {0, 6, 100, 6},      {4, 0, 100, 4},
        {4, 6, 12, 12},      {4, 6, 11, 4},
        {40, 6, 11, 11},     {SIZE_MAX - 1, 7, SIZE_MAX, SIZE_MAX - 1},
    };
    for (const auto& [a, b, cap, expected] : cases) {
        EXPECT_EQ(buffer_size_lcm(a, b, cap), expected) << a << ' ' << b << ' ' << cap;
    }
}

} // namespace

extern "C" int __real_ioctl(int fd, unsigned long request, void* argument);
extern "C" int __wrap_ioctl(int fd, unsigned long request, void* argument);

// Stands in for ioctl through the linker's --wrap option. A failure ordered by a test comes first,
// then a staged answer to an extent request, and the kernel handles the rest.
int __wrap_ioctl(int fd, unsigned long request, void* argument) {
    if (intercepted_call::fails("ioctl")) {
        return -1;
    }
    if (request != FS_IOC_FIEMAP || staged_answers.empty()) {
        return __real_ioctl(fd, request, argument);
    }
    auto* const map = static_cast<fiemap*>(argument);
    fiemap_extent* const extents = &map->fm_extents[0];
    for (const stretch& extent : staged_answers.front()) {
        // Appends at the caller's count, which must start at zero, and the list must fit the
        // caller's array. The flags stay zero, so no extent is marked as the last and the caller
        // has to ask again.
        extents[map->fm_mapped_extents++] = {.fe_logical = static_cast<uint64_t>(extent.start),
                                             .fe_length = static_cast<uint64_t>(extent.length)};
    }
    staged_answers.erase(staged_answers.begin());
    return 0;
}
