// Small helpers that read or prepare a database file directly, outside the store.
#pragma once

#include <QString>
#include <QStringList>

namespace SqliteFile {

// Runs statements on the file (creating it), returns false on the first failure.
bool exec(const QString& path, const QStringList& statements);

// First column of the first row as text ("" when there is none).
QString queryText(const QString& path, const QString& sql);

// One column (default the first) of every row, as text.
QStringList queryColumn(const QString& path, const QString& sql, int column = 0);

} // namespace SqliteFile
