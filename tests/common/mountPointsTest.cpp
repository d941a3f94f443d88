#include "common/mountPoints.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lines as /proc/self/mountinfo writes them: id, parent id, device, root in
// its file system, mount point, and more.
const std::string table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                          "23 22 0:20 / /tmp rw shared:2 - tmpfs tmpfs rw\n"
                          "24 23 0:40 / /tmp/hung/share rw - fuse.share share rw\n"
                          "25 22 0:41 / /mnt/my\\040share rw - cifs //host/share rw\n"
                          "26 22 0:42 / /mnt/over rw - nfs host:/a rw\n"
                          // A folder of the share bound elsewhere: the same file system.
                          "27 22 0:40 /projects /home/user/bound rw - fuse.share share rw\n"
                          // A share on /srv/nas, then a file system mounted on /srv that hides it.
                          "30 22 0:50 / /srv/nas rw - nfs nas:/export rw\n"
                          "31 22 0:51 / /srv rw - tmpfs tmpfs rw\n"
                          // A local folder bound over a share on /opt/a: the later line is the top.
                          "40 22 0:60 / /opt/a rw - nfs host:/b rw\n"
                          "41 40 8:1 /home/user/a /opt/a rw - ext4 /dev/sda1 rw\n"
                          // The same stacking listed the other way round, as a mount slid beneath one
                          // already there is: the parent ids, not the order of the lines, tell the top.
                          "50 51 8:1 /home/user/disk /media/disk rw - ext4 /dev/sda1 rw\n"
                          "51 22 0:61 / /media/disk rw - fuse.share share rw\n";

struct Case {
    const char* what;
    const char* path;
    const char* mountPoint;
    const char* device;
};

} // namespace

TEST(MountPointsTest, APathLiesOnTheMountItReachesAsWritten)
{
    const Case cases[] = {
        { "the root's own", "/home/user/repo", "/", "8:1" },
        { "a mount inside a mount", "/tmp/work/repo", "/tmp", "0:20" },
        { "the deepest", "/tmp/hung/share/folder/repo", "/tmp/hung/share", "0:40" },
        { "the mount point itself", "/tmp/hung/share", "/tmp/hung/share", "0:40" },
        { "a name that only begins like a mount point", "/tmp/hung/shared/repo", "/tmp", "0:20" },
        { "a blank written as \\040", "/mnt/my share/repo", "/mnt/my share", "0:41" },
        { "a bound folder of the share", "/home/user/bound/repo", "/home/user/bound", "0:40" },
        { "a mount hidden by one on a folder above it", "/srv/nas/repo", "/srv", "0:51" },
        { "the top of two on one point", "/opt/a/repo", "/opt/a", "8:1" },
        { "the top of two on one point, listed first", "/media/disk/repo", "/media/disk", "8:1" },
    };
    const std::vector<vantor::Mount> mounts = vantor::parseMountInfo(table);
    for (const Case& test : cases) {
        const vantor::Mount* mount = vantor::mountHolding(mounts, test.path);
        ASSERT_NE(mount, nullptr) << test.what;
        EXPECT_EQ(mount->mountPoint, test.mountPoint) << test.what;
        EXPECT_EQ(mount->device, test.device) << test.what;
    }
}

// A file system mounted on "/" over the first root hides all that was mounted on that one.
TEST(MountPointsTest, ARootMountedOverTheRootHidesWhatWasMountedBelow)
{
    const auto mounts = vantor::parseMountInfo("1 1 0:1 / / rw - rootfs rootfs rw\n"
                                               "3 1 0:20 / /tmp rw - tmpfs tmpfs rw\n"
                                               "2 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                               "4 2 0:21 / /run rw - tmpfs tmpfs rw\n");
    ASSERT_NE(vantor::mountHolding(mounts, "/tmp/repo"), nullptr);
    EXPECT_EQ(vantor::mountHolding(mounts, "/tmp/repo")->id, 2u);
    ASSERT_NE(vantor::mountHolding(mounts, "/run/repo"), nullptr);
    EXPECT_EQ(vantor::mountHolding(mounts, "/run/repo")->id, 4u);
}

TEST(MountPointsTest, AMountIsFoundByItsId)
{
    const std::vector<vantor::Mount> mounts = vantor::parseMountInfo(table);
    ASSERT_NE(vantor::mountNumbered(mounts, 24), nullptr);
    EXPECT_EQ(*vantor::mountNumbered(mounts, 24), (vantor::Mount { 24, 23, "0:40", "/tmp/hung/share" }));
    EXPECT_EQ(vantor::mountNumbered(mounts, 99), nullptr);
}

TEST(MountPointsTest, WithoutATableNoMountIsKnown)
{
    EXPECT_EQ(vantor::mountHolding(vantor::parseMountInfo(""), "/tmp/repo"), nullptr);
    EXPECT_EQ(vantor::mountHolding(vantor::parseMountInfo("garbage\n"), "/tmp/repo"), nullptr);
    EXPECT_TRUE(vantor::parseMountInfo("x 22 0:20 / /tmp rw\n22 1 8:1 / relative rw\n22 1 81 / / rw\n").empty());
    EXPECT_EQ(vantor::mountHolding(vantor::parseMountInfo("23 22 0:20 / /tmp rw - tmpfs tmpfs rw\n"), "/tmp/repo"), nullptr)
        << "a table without a root";
}

TEST(MountPointsTest, ThisProcessFindsTheRootForARelativePathOrAnyOther)
{
    const std::vector<vantor::Mount> mounts = vantor::readMountTable();
    EXPECT_NE(vantor::mountHolding(mounts, vantor::normalAbsolute("relative/repo")), nullptr);
    ASSERT_NE(vantor::mountHolding(mounts, "/"), nullptr);
    EXPECT_EQ(vantor::mountHolding(mounts, "/")->mountPoint, "/");
}
