/*
 * Prepares each SQL text on first request, keeps it under that exact text and finalizes all at
 * destruction. The same text returns the same statement, so one use must end before the next
 * begins.
 */
#include "Model/Store/StatementCache.h"

#include <sqlite3.h>

StatementCache::~StatementCache()
{
    for (sqlite3_stmt* s : std::as_const(m_statements))
        sqlite3_finalize(s);
}

sqlite3_stmt* StatementCache::statement(const QString& sql)
{
    if (!m_conn)
        return nullptr;
    if (sqlite3_stmt* kept = m_statements.value(sql)) {
        sqlite3_reset(kept);
        sqlite3_clear_bindings(kept);
        return kept;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(m_conn, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
            != SQLITE_OK
        || !stmt) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    m_statements.insert(sql, stmt);
    return stmt;
}
