// Mount and unmount notices from successive readings of the mount table.
#include "Model/Scanning/VolumeEvents.h"

#include <gtest/gtest.h>

TEST(VolumeEvents, ReportsMountsAndUnmountsBetweenReadings)
{
    QList<MountTable::Mount> table = {{"/", "ext4", "/dev/sda1"}, {"/media/u/Old", "vfat", "/dev/sdb1"}};
    VolumeEvents events;
    // Captures the table by reference, so assigning to it below changes what the next checkNow()
    // reads.
    events.readMounts = [&] { return table; };
    QStringList seen;
    QObject::connect(&events, &VolumeEvents::didMount, [&](const QString& p) { seen << "mount " + p; });
    QObject::connect(&events, &VolumeEvents::didUnmount, [&](const QString& p) { seen << "unmount " + p; });

    events.start(); // the first reading is the baseline
    events.checkNow();
    EXPECT_TRUE(seen.isEmpty());

    table = {{"/", "ext4", "/dev/sda1"}, {"/media/u/New", "exfat", "/dev/sdc1"}, {"/mnt/nas", "nfs4", "nas:/x"}};
    events.checkNow();
    // Mounts are reported before unmounts, although Old was in the earlier reading. "/" is in both
    // readings and gives no notice; the network mount counts like a disk.
    EXPECT_EQ(seen, (QStringList{"mount /media/u/New", "mount /mnt/nas", "unmount /media/u/Old"}));

    seen.clear();
    events.checkNow();
    EXPECT_TRUE(seen.isEmpty()) << "an unchanged table says nothing";
}
