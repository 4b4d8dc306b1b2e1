// The statements one connection runs again and again, each prepared once and
// kept. Preparing costs more than running for the short writes it serves (the
// rows of one enrichment). Used only under the lock of the connection it
// belongs to; it must go before its connection is closed.
#pragma once

#include <QHash>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

class StatementCache {
public:
    explicit StatementCache(sqlite3* conn) : m_conn(conn) {}
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    sqlite3* connection() const { return m_conn; }
    // The statement for `sql`, reset with its bindings cleared; nullptr when it
    // does not prepare (nothing is kept then).
    sqlite3_stmt* statement(const QString& sql);

private:
    sqlite3* const m_conn;
    QHash<QString, sqlite3_stmt*> m_statements;
};
