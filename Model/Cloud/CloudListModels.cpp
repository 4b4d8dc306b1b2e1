#include "Model/Cloud/CloudListModels.h"

#include "Model/Cloud/CloudState.h"

CloudRemoteRows::CloudRemoteRows(QObject* parent) : QAbstractListModel(parent) {}
int CloudRemoteRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
QVariant CloudRemoteRows::data(const QModelIndex&, int) const { return {}; }
QHash<int, QByteArray> CloudRemoteRows::roleNames() const { return {}; }
void CloudRemoteRows::refresh(const CloudState&) {}

CloudProviderRows::CloudProviderRows(QObject* parent) : QAbstractListModel(parent) {}
int CloudProviderRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
QVariant CloudProviderRows::data(const QModelIndex&, int) const { return {}; }
QHash<int, QByteArray> CloudProviderRows::roleNames() const { return {}; }
