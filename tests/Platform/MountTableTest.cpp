// Reading the mount table and telling network and FUSE mounts apart.
#include "Platform/MountTable.h"
#include "Platform/SourceFilesystem.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/mount.h>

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
    EXPECT_EQ(mounts[0].device, "8:1");
    EXPECT_EQ(mounts[3].device, "8:17");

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

// The file system that holds a source's folder, and when it is still the one
// the folder lay on at its last walk.
TEST(SourceFilesystem, HoldingFileSystemAndWhenItIsTheSame)
{
    const auto mounts = MountTable::parse("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                          "40 22 0:44 / /home/ann/remote rw - fuse.sshfs ann@nas: rw\n");
    EXPECT_EQ(SourceFilesystem::of(mounts, "/home/ann/remote/photos"),
              (SourceFilesystem{"0:44", "/home/ann/remote", "fuse.sshfs", "ann@nas:"}));
    EXPECT_EQ(SourceFilesystem::of(mounts, "/home/ann/remoteX"), (SourceFilesystem{"8:1", "/", "ext4", "/dev/sda1"}));
    EXPECT_EQ(SourceFilesystem::of({}, "/home"), std::nullopt);

    const SourceFilesystem usb{"8:17", "/media/ann/USB", "exfat", "/dev/sdb1"};
    const SourceFilesystem sshfs{"0:44", "/home/ann/remote", "fuse.sshfs", "ann@nas:"};
    struct Case {
        const char* name;
        SourceFilesystem before, now;
        bool same;
    };
    const Case cases[] = {
        {"unchanged", usb, usb, true},
        {"unmounted: the folder lies on the disk below", usb, {"8:1", "/", "ext4", "/dev/sda1"}, false},
        {"disk plugged in again under another name", usb, {"8:33", "/media/ann/USB", "exfat", "/dev/sdc1"}, true},
        {"another kind of file system mounted there", usb, {"8:17", "/media/ann/USB", "ntfs3", "/dev/sdb1"}, false},
        {"network mount again: new device number", sshfs, {"0:61", "/home/ann/remote", "fuse.sshfs", "ann@nas:"}, true},
        {"another share mounted at the same folder", sshfs, {"0:44", "/home/ann/remote", "fuse.sshfs", "bob@nas:"},
         false},
        {"unmounted network folder", sshfs, {"8:1", "/", "ext4", "/dev/sda1"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SourceFilesystem::same(c.before, c.now), c.same) << c.name;
}

// The table is kept between calls and read again after a mount or unmount.
TEST(MountTable, TheCurrentTableFollowsMountsAndUnmounts)
{
    TempHome home;
    const QString point = home.root() + "/mounted here";
    ASSERT_TRUE(QDir().mkpath(point));
    const auto holds = [&] {
        const QList<MountTable::Mount> table = MountTable::current();
        return std::any_of(table.cbegin(), table.cend(), [&](const MountTable::Mount& m) { return m.mountPoint == point; });
    };
    EXPECT_FALSE(holds());
    EXPECT_FALSE(holds()); // kept
    if (::mount("korvane-test", QFile::encodeName(point).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
    EXPECT_TRUE(holds());
    EXPECT_TRUE(holds());
    ASSERT_EQ(::umount(QFile::encodeName(point).constData()), 0);
    EXPECT_FALSE(holds());
}
