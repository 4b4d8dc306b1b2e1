// Folder scopes are case-sensitive and treat % and _ as plain characters,
// in SQL and in memory alike.
#include "Platform/FolderScope.h"
#include "tests/support/SqliteFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QStringList matchesInSql(const QString& dbPath, const QString& scope)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QString sql = "SELECT path FROM file WHERE " + FolderScope::clause("path", 1) + " ORDER BY path";
    sqlite3_stmt* st = nullptr;
    QStringList out;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK);
    const QByteArray v = FolderScope::bindValue(scope).toUtf8();
    sqlite3_bind_text(st, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return out;
}

} // namespace

TEST(FolderScope, MatchesFolderAndBelowOnlyCaseSensitively)
{
    QTemporaryDir dir;
    const QString db = dir.path() + "/scope.sqlite";
    const QStringList paths = {"/A/B",     "/A/B/c.txt", "/A/B/d/e", "/A/BC",   "/A/BC/x", "/a/b/c.txt",
                               "/A/B_x",   "/A/Bx",      "/A/%/y",   "/A/_/z",  "/A/ab",   "/A/B-/q",
                               "/Ä/ö/ü"};
    QStringList stmts = {"CREATE TABLE file(path TEXT); CREATE UNIQUE INDEX p ON file(path);"};
    for (const QString& p : paths)
        stmts << QStringLiteral("INSERT INTO file VALUES('%1');").arg(p);
    ASSERT_TRUE(SqliteFile::exec(db, stmts));

    struct Case {
        QString scope;
        QStringList expected;
    };
    const Case cases[] = {
        {"/A/B", {"/A/B", "/A/B/c.txt", "/A/B/d/e"}},
        {"/A/B/", {"/A/B", "/A/B/c.txt", "/A/B/d/e"}},
        {"/a/b", {"/a/b/c.txt"}},
        {"/A/%", {"/A/%/y"}},
        {"/A/_", {"/A/_/z"}},
        {"/Ä", {"/Ä/ö/ü"}},
        {"/nowhere", {}},
        {"/", paths},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope.toStdString());
        QStringList expected = c.expected;
        expected.sort(); // byte order of UTF-8 equals code-point order here
        QStringList got = matchesInSql(db, c.scope);
        got.sort();
        EXPECT_EQ(got, expected);
        QStringList inMemory;
        for (const QString& p : paths)
            if (FolderScope::contains(c.scope, p))
                inMemory << p;
        inMemory.sort();
        EXPECT_EQ(inMemory, expected);
    }
}

TEST(FolderScope, ContainsPatternEscapesWildcards)
{
    EXPECT_EQ(FolderScope::escapeLike("50%_a\\b"), "50\\%\\_a\\\\b");
    EXPECT_EQ(FolderScope::containsPattern("re_port"), "%re\\_port%");
}

TEST(FolderScope, ScopeUsesThePathIndex)
{
    QTemporaryDir dir;
    const QString db = dir.path() + "/plan.sqlite";
    ASSERT_TRUE(SqliteFile::exec(db, {"CREATE TABLE file(path TEXT); CREATE UNIQUE INDEX p ON file(path);"}));
    const QString plan = SqliteFile::queryColumn(db, "EXPLAIN QUERY PLAN SELECT path FROM file WHERE " +
                                                         FolderScope::clause("path", 1), 3)
                             .join(' ');
    EXPECT_FALSE(plan.contains("SCAN")) << plan.toStdString();
}
