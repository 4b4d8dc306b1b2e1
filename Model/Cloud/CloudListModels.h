// The Cloud Drives screen's lists: the configured connections with their
// mount state, and the provider cards of the add-a-drive grid.
#pragma once

#include <QAbstractListModel>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class CloudState;

class CloudRemoteRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read through CloudState")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, TypeRole, ProviderNameRole, SymbolRole, MountedRole, BusyRole };
    explicit CloudRemoteRows(QObject* parent = nullptr);
    int count() const { return int(m_rows.size()); }
    Q_SIGNAL void countChanged();
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void refresh(const CloudState& state);

private:
    QList<QVariantMap> m_rows;
};

class CloudProviderRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read through CloudState")
public:
    enum Role { TypeRole = Qt::UserRole + 1, NameRole, SymbolRole, OauthRole, SubtitleRole };
    explicit CloudProviderRows(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<QVariantMap> m_rows;
};
