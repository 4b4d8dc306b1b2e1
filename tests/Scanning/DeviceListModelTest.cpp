// The connected-devices list: a well-behaved list model (checked by Qt's
// model tester) whose rows read as the devices, reporting a renamed device by
// row and a device that came or went by reset.
#include "Model/Scanning/DeviceListModel.h"
#include "Model/Scanning/DeviceWatcher.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

ConnectedDevice device(const QString& id, const QString& name)
{
    return ConnectedDevice{id, name, Devices::DeviceInfo{}};
}

QStringList names(const DeviceListModel& m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.data(m.index(i), DeviceListModel::NameRole).toString();
    return out;
}

} // namespace

TEST(DeviceListModel, RowsFollowTheDevicesByRowOrByReset)
{
    DeviceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy counts(&model, &DeviceListModel::countChanged);
    EXPECT_EQ(model.roleNames().value(DeviceListModel::DeviceIdRole), "deviceId");
    EXPECT_EQ(model.roleNames().value(DeviceListModel::NameRole), "name");

    model.setDevices({device("usb-1", "Pixel 8"), device("usb-2", "iPhone")});
    EXPECT_EQ(model.count(), 2);
    EXPECT_EQ(names(model), (QStringList{"Pixel 8", "iPhone"}));
    EXPECT_EQ(model.data(model.index(1), DeviceListModel::DeviceIdRole).toString(), "usb-2");
    EXPECT_FALSE(model.data(model.index(2), DeviceListModel::NameRole).isValid()) << "outside the list";
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(counts.size(), 1);

    // The same devices, one with a new name: that row only.
    model.setDevices({device("usb-1", "Pixel 8 Pro"), device("usb-2", "iPhone")});
    EXPECT_EQ(resets.size(), 1);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first().first().value<QModelIndex>().row(), 0);

    // Unchanged: nothing is announced.
    model.setDevices({device("usb-1", "Pixel 8 Pro"), device("usb-2", "iPhone")});
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(changes.size(), 1);

    // A device left.
    model.setDevices({device("usb-2", "iPhone")});
    EXPECT_EQ(resets.size(), 2);
    EXPECT_EQ(counts.size(), 2);
    EXPECT_EQ(names(model), QStringList{"iPhone"});
}
