// The one-value reads behind the assistant's count and total-size answers.
#include "Model/Store/SQLiteStore.h"

qint64 SQLiteStore::metaCount(const std::optional<QString>& group)
{
    const Clause where = metaWhere(group);
    return scalar(QStringLiteral("SELECT COUNT(*) FROM file") + where.first, where.second);
}

qint64 SQLiteStore::metaTotalSize(const std::optional<QString>& group)
{
    const Clause where = metaWhere(group);
    return scalar(QStringLiteral("SELECT COALESCE(SUM(size),0) FROM file") + where.first, where.second);
}
