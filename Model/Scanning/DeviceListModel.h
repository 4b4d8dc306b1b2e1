// The cameras and phones plugged in, as the Sources screen's "Connected
// devices" section lists them: one row per device with its id and name. The
// sources state refills it whenever the device watcher's list changes.
#pragma once

#include "Model/Models/RowListModel.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

struct ConnectedDevice;

struct DeviceRow {
    QString id;
    QString name;

    friend bool operator==(const DeviceRow&, const DeviceRow&) = default;
};

class DeviceListModel : public RowListModel<DeviceRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The device list belongs to the sources state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { DeviceIdRole = Qt::UserRole + 1, NameRole };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    void setDevices(const QList<ConnectedDevice>& devices);

Q_SIGNALS:
    void countChanged();
};
