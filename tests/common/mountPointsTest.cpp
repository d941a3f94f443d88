#include "common/mountPoints.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lines as /proc/self/mountinfo writes them; the fifth field is the mount point.
const std::string table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                          "23 22 0:20 / /tmp rw shared:2 - tmpfs tmpfs rw\n"
                          "24 23 0:40 / /tmp/hung/share rw - fuse.share share rw\n"
                          "25 22 0:41 / /mnt/my\\040share rw - cifs //host/share rw\n"
                          "26 22 0:42 / /mnt/over rw - nfs host:/a rw\n";

struct Case {
    const char* what;
    const char* path;
    const char* mountPoint;
};

} // namespace

TEST(MountPointsTest, APathLiesOnTheLongestMountPointItIsIn)
{
    const Case cases[] = {
        { "the root's own", "/home/user/repo", "/" },
        { "a mount inside a mount", "/tmp/work/repo", "/tmp" },
        { "the deepest", "/tmp/hung/share/folder/repo", "/tmp/hung/share" },
        { "the mount point itself", "/tmp/hung/share", "/tmp/hung/share" },
        { "a name that only begins like a mount point", "/tmp/hung/shared/repo", "/tmp" },
        { "a blank written as \\040", "/mnt/my share/repo", "/mnt/my share" },
    };
    for (const Case& test : cases)
        EXPECT_EQ(vantor::mountPointOf(test.path, table), test.mountPoint) << test.what;
}

TEST(MountPointsTest, WithoutATableNoMountPointIsKnown)
{
    EXPECT_EQ(vantor::mountPointOf("/tmp/repo", ""), "");
    EXPECT_EQ(vantor::mountPointOf("/tmp/repo", "garbage\n"), "");
}

TEST(MountPointsTest, ThisProcessFindsTheRootForARelativePathOrAnyOther)
{
    EXPECT_FALSE(vantor::mountPointOf("relative/repo").empty());
    EXPECT_TRUE(vantor::mountPointOf("/").is_absolute());
}
