// The library health figures that the statistics do not keep.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

qint64 SQLiteStore::reclaimEstimate(const std::optional<QString>& scope, qint64 largeFrom)
{
    // One pass over the name-and-size classes: a class of several rows gives
    // all copies but one; a lone file counts only when it is large. A large
    // duplicate is thereby counted once, as its extra copies.
    QStringList args;
    QString where = QStringLiteral("is_dir=0 AND is_package=0 AND size>0");
    if (scope)
        where += StoreSql::andScope(QStringLiteral("path"), *scope, args);
    const QString sql = QStringLiteral("SELECT COALESCE(SUM(CASE WHEN c>1 THEN size*(c-1) WHEN size>=")
        + QString::number(std::max<qint64>(1, largeFrom))
        + QStringLiteral(" THEN size ELSE 0 END),0) FROM (SELECT size, COUNT(*) c FROM file WHERE ") + where
        + QStringLiteral(" GROUP BY name,size)");
    return scalar(sql, args);
}
