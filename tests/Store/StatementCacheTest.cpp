/*
 * Checks a cache that prepares each SQL text once on a connection and hands the same statement
 * back on later requests. A statement returned again must be reset and free of old bindings, so
 * callers need not tidy up after use. The cache has to be destroyed before its connection is
 * closed, since SQLite refuses to close while statements are open.
 */
#include "Model/Store/StatementCache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

struct Db {
    Db() { sqlite3_open(":memory:", &conn); }
    ~Db() { sqlite3_close(conn); }
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(conn, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    sqlite3* conn = nullptr;
};

} // namespace

TEST(StatementCache, KeepsOneStatementPerTextAndHandsItBackResetWithoutBindings)
{
    Db db;
    db.exec("CREATE TABLE t(a TEXT)");
    {
        // The inner block ends the cache while the connection is still open, so the check after it
        // can look for leftover statements.
        StatementCache cache(db.conn);
        const QString insert = QStringLiteral("INSERT INTO t(a) VALUES(?1)");
        sqlite3_stmt* first = cache.statement(insert);
        ASSERT_NE(first, nullptr);
        sqlite3_bind_text(first, 1, "one", -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(first), SQLITE_DONE);

        // Handed back mid-way (not reset by its user): the same statement, reset, its binding gone.
        sqlite3_stmt* again = cache.statement(insert);
        EXPECT_EQ(again, first);
        // sqlite3_reset() keeps bindings, so without clearing them this step would insert "one"
        // again instead of NULL.
        ASSERT_EQ(sqlite3_step(again), SQLITE_DONE);

        sqlite3_stmt* count = cache.statement(QStringLiteral("SELECT COUNT(*), COUNT(a) FROM t"));
        ASSERT_NE(count, nullptr);
        EXPECT_NE(count, first);
        ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(count, 0), 2);
        EXPECT_EQ(sqlite3_column_int(count, 1), 1); // the second row bound nothing

        // A statement stepped part way holds no read open once handed back again.
        EXPECT_EQ(cache.statement(QStringLiteral("SELECT COUNT(*), COUNT(a) FROM t")), count);
        EXPECT_EQ(sqlite3_stmt_busy(count), 0);
    }
    // Every kept statement is finalized with the cache: the connection closes cleanly.
    EXPECT_EQ(sqlite3_next_stmt(db.conn, nullptr), nullptr);
}

TEST(StatementCache, SqlThatDoesNotPrepareIsNotKeptAndAChangedSchemaIsFollowed)
{
    Db db;
    db.exec("CREATE TABLE t(a TEXT)");
    StatementCache cache(db.conn);
    EXPECT_EQ(cache.statement(QStringLiteral("INSERT INTO missing VALUES(1)")), nullptr);
    // No statement is left on the connection after the failed prepare.
    EXPECT_EQ(sqlite3_next_stmt(db.conn, nullptr), nullptr);

    sqlite3_stmt* select = cache.statement(QStringLiteral("SELECT * FROM t"));
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(sqlite3_column_count(select), 1);
    db.exec("ALTER TABLE t ADD COLUMN b TEXT");
    db.exec("INSERT INTO t VALUES('x', 'y')");
    select = cache.statement(QStringLiteral("SELECT * FROM t"));
    // SQLite prepares the statement anew during this step, so the column count is read after it.
    ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_count(select), 2);

    StatementCache none(nullptr);
    EXPECT_EQ(none.statement(QStringLiteral("SELECT 1")), nullptr);
}
