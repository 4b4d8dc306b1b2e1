// Tables, columns and query results of the database browser and SQL tools.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Identity: `name`.
struct DBTable {
    QString name;
    qint64 rows = 0;
    QString kind;
};

// Identity: `cid`.
struct DBColumn {
    qint64 cid = 0;
    QString name;
    QString type;
    bool notNull = false;
    bool primaryKey = false;
    std::optional<QString> defaultValue;
};

struct DBQueryResult {
    QStringList columns;
    QList<QStringList> rows;
    qint64 rowCount = 0;
    bool truncated = false;
    std::optional<QString> error;
    double elapsedMs = 0;
};
