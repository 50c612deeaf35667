// What takes file systems of the test's own: cloning, and the borders between devices.
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>

#include "tests/src/copy_fixture.h"

namespace {

constexpr option CLONE_OR_COPY = SET<&copy_options::reflink_mode, REFLINK_AUTO>;
constexpr option CLONE_OR_FAIL = SET<&copy_options::reflink_mode, REFLINK_ALWAYS>;

const std::string CONTENT(256 * 1024, 'x');

// Mounts on "d/m" in a private namespace, which takes the loop device with it whatever happens.
class mounts : public copy_test {
protected:
    void SetUp() override {
        SKIP_UNLESS_ROOT("mounts file systems");
        ASSERT_EQ(unshare(CLONE_NEWNS), 0);
        // A new namespace may still share its mounts with the one it was copied from; marking them
        // all private keeps "d/m" from appearing there.
        ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        make_tree("d/ d/m/");
    }

    // The result is ignored, since nothing is mounted when the test was skipped or mounting
    // failed.
    void TearDown() override { umount("d/m"); }

    // A failed ASSERT returns from this function alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. The tmpfs holds just 1 MiB, which the test of a full disk relies
    // on.
    static void mount_new(const std::string& type) {
        if (type == "tmpfs") {
            ASSERT_EQ(mount("none", "d/m", "tmpfs", 0, "size=1m"), 0);
            return;
        }
        write_file("image");
        // Extends the empty file without writing, so the image takes space only where it is used.
        fs::resize_file("image", 320 * 1024 * 1024);
        const std::string commands = "PATH=$PATH:/usr/sbin; mkfs." + type +
                                     " -q image >/dev/null && mount -o loop image d/m";
        ASSERT_EQ(system(commands.c_str()), 0);
    }
};

// Returns the physical address of the first extent; two files with the same address share that
// block. A file without extents gives 0, from calloc.
uint64_t place_on_disk(const char* name) {
    const unique_fd file{open(name, O_RDONLY)};
    const unique_malloc<fiemap> map{
        static_cast<fiemap*>(calloc(1, sizeof(fiemap) + sizeof(fiemap_extent)))};
    map->fm_length = FIEMAP_MAX_OFFSET;
    // Has the data written out first, as blocks that are still to be allocated have no address
    // yet.
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = 1;
    EXPECT_EQ(ioctl(file.get(), FS_IOC_FIEMAP, map.get()), 0);
    return (&map->fm_extents[0])->fe_physical;
}

class cloning : public mounts, public testing::WithParamInterface<const char*> {};

TEST_P(cloning, shares_blocks_on_request_and_only_within_the_file_system) {
    ASSERT_NO_FATAL_FAILURE(mount_new(GetParam()));
    write_file("d/m/a", CONTENT);
    EXPECT_EQ(copy("d/m/a", "d/m/copy"), "");
    EXPECT_NE(place_on_disk("d/m/copy"), place_on_disk("d/m/a"));

    // The second policy meets the clone left by the first and has to replace its content.
    for (const option policy : {CLONE_OR_COPY, CLONE_OR_FAIL}) {
        start_run({policy});
        EXPECT_EQ(copy("d/m/a", "d/m/clone"), "");
        EXPECT_EQ(place_on_disk("d/m/clone"), place_on_disk("d/m/a"));
        EXPECT_TRUE(read_file("d/m/clone") == CONTENT);
    }

    // "b" lies outside the mount, where blocks cannot be shared: one policy must fail and the
    // other fall back to copying.
    start_run({CLONE_OR_FAIL});
    EXPECT_EQ(copy("d/m/a", "b"),
              "failed to clone 'b' from 'd/m/a': Invalid cross-device link [failed]");
    start_run({CLONE_OR_COPY});
    EXPECT_EQ(copy("d/m/a", "b"), "");
    EXPECT_TRUE(read_file("b") == CONTENT);
}

INSTANTIATE_TEST_SUITE_P(on, cloning, testing::Values("btrfs", "xfs"));

class holes : public mounts, public testing::WithParamInterface<const char*> {};

TEST_P(holes, are_kept_with_or_without_an_extent_map) {
    ASSERT_NO_FATAL_FAILURE(mount_new(GetParam()));
    write_file("d/m/a", CONTENT);
    fs::resize_file("d/m/a", 4 << 20);
    const unique_fd file{open("d/m/a", O_WRONLY)};
    // Reserves a block beyond the end, at 8 MiB, while the size stays 4 MiB.
    ASSERT_EQ(fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 8 << 20, 4096), 0);
    EXPECT_EQ(copy("d/m/a", "b"), "");
    EXPECT_TRUE(read_file("b") == read_file("d/m/a"));
    // Counted in units of 512 bytes: the content takes about 512, and a copy without holes would
    // take 8192.
    EXPECT_LT(status_of("b").st_blocks, 1024);
}

INSTANTIATE_TEST_SUITE_P(on, holes, testing::Values("btrfs", "xfs", "tmpfs"));

TEST_F(mounts, recursion_stops_at_another_file_system_on_request) {
    ASSERT_NO_FATAL_FAILURE(mount_new("tmpfs"));
    make_tree("d/m/f=1");
    start_run({TREES, SET<&copy_options::stay_on_one_fs>});
    EXPECT_EQ(copy("d", "e"), "");
    // The mount point is created but not entered. Named as the source itself, it is copied with
    // its content, as the border is drawn from where the copy starts.
    EXPECT_TRUE(fs::is_empty("e/m"));
    EXPECT_EQ(copy("d/m", "g"), "");
    EXPECT_EQ(read_file("g/f"), "1");
}

TEST_F(mounts, a_move_to_another_device_keeps_the_mode_and_survives_a_full_disk) {
    ASSERT_NO_FATAL_FAILURE(mount_new("tmpfs"));
    make_tree("small=1 d/m/f=2");
    write_file("large", std::string(2 << 20, 'x'));
    ASSERT_EQ(chmod("small", 04777), 0);
    start_run({MOVING, BACKUPS});
    // The old file has been set aside as a backup by then and must be put back when the copy runs
    // out of space.
    EXPECT_EQ(copy("large", "d/m/f"), "error writing 'd/m/f': No space left on device [failed]");
    EXPECT_EQ(read_file("d/m/f"), "2");

    EXPECT_EQ(copy("small", "d/m/f"), "");
    EXPECT_EQ(read_file("d/m/f"), "1");
    // The set-user-ID bit is included, which a change of owner or a write can clear, so the mode
    // has to be right at the very end.
    EXPECT_EQ(mode_of("d/m/f"), 04777U);
}

} // namespace
