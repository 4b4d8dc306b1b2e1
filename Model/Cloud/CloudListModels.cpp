#include "Model/Cloud/CloudListModels.h"

#include "Model/Cloud/CloudState.h"

namespace {

// The tile of a connection whose backend the catalogue does not know.
const QString kUnknownSymbol = QStringLiteral("externaldrive.fill");

QVariantMap remoteRow(const CloudMount::Remote& remote, const QStringList& mounted, const QString& busy)
{
    const std::optional<CloudMount::Provider> provider = CloudMount::provider(remote.type);
    return {
        {QStringLiteral("name"), remote.name},
        {QStringLiteral("type"), remote.type},
        {QStringLiteral("providerName"), provider ? provider->name : remote.type},
        {QStringLiteral("symbol"), provider ? provider->symbol : kUnknownSymbol},
        {QStringLiteral("mounted"), mounted.contains(remote.name)},
        {QStringLiteral("busy"), !busy.isEmpty() && busy == remote.name},
    };
}

QString roleKey(int role, const QHash<int, QByteArray>& names) { return QString::fromLatin1(names.value(role)); }

} // namespace

CloudRemoteRows::CloudRemoteRows(QObject* parent) : QAbstractListModel(parent) {}

int CloudRemoteRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant CloudRemoteRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    return m_rows.at(index.row()).value(roleKey(role, roleNames()));
}

QHash<int, QByteArray> CloudRemoteRows::roleNames() const
{
    return {{NameRole, "name"},       {TypeRole, "type"},       {ProviderNameRole, "providerName"},
            {SymbolRole, "symbol"},   {MountedRole, "mounted"}, {BusyRole, "busy"}};
}

void CloudRemoteRows::refresh(const CloudState& state)
{
    QList<QVariantMap> rows;
    rows.reserve(state.cloudRemotes().size());
    for (const CloudMount::Remote& remote : state.cloudRemotes())
        rows << remoteRow(remote, state.cloudMounted(), state.cloudBusy());
    if (rows == m_rows)
        return;
    // The same connections in the same order: only their state changed, so
    // the rows stay (an open row menu survives a mount finishing elsewhere).
    const auto sameNames = [&] {
        if (rows.size() != m_rows.size())
            return false;
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].value(QStringLiteral("name")) != m_rows[i].value(QStringLiteral("name")))
                return false;
        return true;
    };
    if (sameNames()) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i] == m_rows[i])
                continue;
            m_rows[i] = rows[i];
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    Q_EMIT countChanged();
}

CloudProviderRows::CloudProviderRows(QObject* parent) : QAbstractListModel(parent)
{
    for (const CloudMount::Provider& p : CloudMount::providers())
        m_rows << QVariantMap{
            {QStringLiteral("type"), p.type},
            {QStringLiteral("name"), p.name},
            {QStringLiteral("symbol"), p.symbol},
            {QStringLiteral("oauth"), p.oauth},
            {QStringLiteral("subtitle"),
             p.oauth ? QStringLiteral("Sign in via browser") : QStringLiteral("Connect with credentials")},
        };
}

int CloudProviderRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant CloudProviderRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    return m_rows.at(index.row()).value(roleKey(role, roleNames()));
}

QHash<int, QByteArray> CloudProviderRows::roleNames() const
{
    return {{TypeRole, "type"}, {NameRole, "name"}, {SymbolRole, "symbol"}, {OauthRole, "oauth"}, {SubtitleRole, "subtitle"}};
}
