// Reading the mount table and telling network and FUSE mounts apart.
#include "Platform/MountTable.h"

#include <gtest/gtest.h>

TEST(MountTable, ParsesMountinfoAndFindsTheHoldingMount)
{
    const QByteArray info =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 0:44 / /home/ann/Korvane\\040Drives/gdrive rw,nosuid - fuse.rclone gdrive: rw,user_id=0\n"
        "41 22 0:45 / /mnt/share rw - nfs4 server:/export rw\n"
        "42 22 8:17 / /media/ann/USB rw - fuseblk /dev/sdb1 rw\n"
        "garbage line\n";
    const auto mounts = MountTable::parse(info);
    ASSERT_EQ(mounts.size(), 4);
    EXPECT_EQ(mounts[1].mountPoint, "/home/ann/Korvane Drives/gdrive");
    EXPECT_EQ(mounts[1].fsType, "fuse.rclone");
    EXPECT_EQ(mounts[2].source, "server:/export");

    EXPECT_EQ(MountTable::mountFor(mounts, "/home/ann/Korvane Drives/gdrive/a.txt")->fsType, "fuse.rclone");
    EXPECT_EQ(MountTable::mountFor(mounts, "/home/ann/Korvane Drives/gdriveX")->fsType, "ext4");
    EXPECT_EQ(MountTable::mountFor(mounts, "/mnt/share")->fsType, "nfs4");
}

TEST(MountTable, RemoteAndFuseTypes)
{
    struct Case {
        const char* type;
        bool remote;
    };
    const Case cases[] = {{"fuse.rclone", true}, {"fuse.sshfs", true}, {"fuse", true},    {"nfs", true},
                          {"nfs4", true},        {"cifs", true},       {"smb3", true},    {"fuseblk", false},
                          {"ext4", false},       {"vfat", false},      {"btrfs", false},  {"tmpfs", false}};
    for (const Case& c : cases)
        EXPECT_EQ(MountTable::isRemoteOrFuse(c.type), c.remote) << c.type;
}
