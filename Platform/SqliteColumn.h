// Reading SQLite result columns into Qt values, the same way in the app's
// store and in korvane-mcp (which shares the database file, not the store).
#pragma once

#include <QString>
#include <sqlite3.h>

namespace SqliteColumn {

// Column `i` of the current row as text; empty for NULL. Reads exactly the
// column's bytes, so text holding a NUL is kept whole.
inline QString text(sqlite3_stmt* stmt, int i)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    if (!t)
        return {};
    return QString::fromUtf8(t, sqlite3_column_bytes(stmt, i));
}

} // namespace SqliteColumn
