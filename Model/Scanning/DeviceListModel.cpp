#include "Model/Scanning/DeviceListModel.h"

#include "Model/Scanning/DeviceWatcher.h"

QVariant DeviceListModel::data(const QModelIndex& index, int role) const
{
    const DeviceRow* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case DeviceIdRole:
        return row->id;
    case Qt::DisplayRole:
    case NameRole:
        return row->name;
    default:
        return {};
    }
}

QHash<int, QByteArray> DeviceListModel::roleNames() const
{
    return {{DeviceIdRole, "deviceId"}, {NameRole, "name"}};
}

void DeviceListModel::setDevices(const QList<ConnectedDevice>& devices)
{
    QList<DeviceRow> rows;
    rows.reserve(devices.size());
    for (const ConnectedDevice& d : devices)
        rows.append(DeviceRow{d.id, d.name});
    replaceRows(
        rows, [](const DeviceRow& a, const DeviceRow& b) { return a.id == b.id; }, std::equal_to<DeviceRow>(),
        [this] { Q_EMIT countChanged(); });
}
