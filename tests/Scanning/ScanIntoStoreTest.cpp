// A walk written through the real store: unseen rows go after a complete walk,
// and an incomplete walk (root gone or unreadable) removes nothing.
#include "Model/Scanning/FileScanner.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

void walk(FileScanner& scanner, SQLiteStore& store, const QStringList& roots, qint64 scanId)
{
    scanner.scan(roots, 80000, &store, scanId, nullptr, nullptr, nullptr);
    scanner.waitForIdle();
    QCoreApplication::processEvents();
}

QStringList indexed(const QString& db)
{
    return SqliteFile::queryColumn(db, "SELECT path FROM file ORDER BY path");
}

} // namespace

TEST(ScanIntoStore, CompleteWalkPrunesAndIncompleteWalkKeeps)
{
    TempHome home;
    const QString root = home.root() + "/src";
    ASSERT_TRUE(writeFile(root + "/a.txt", "a"));
    ASSERT_TRUE(writeFile(root + "/sub/b.txt", "b"));
    SQLiteStore store;
    FileScanner scanner;
    const QString db = store.dbPath();

    walk(scanner, store, {root}, 1);
    EXPECT_EQ(indexed(db), QStringList({root, root + "/a.txt", root + "/sub", root + "/sub/b.txt"}));
    EXPECT_EQ(SqliteFile::queryText(db, "SELECT child_count FROM dir_index WHERE path='" + root + "'"), "2");

    // A vanished file is removed by the next complete walk.
    ASSERT_TRUE(QFile::remove(root + "/sub/b.txt"));
    walk(scanner, store, {root}, 2);
    EXPECT_EQ(indexed(db), QStringList({root, root + "/a.txt", root + "/sub"}));

    // The whole root goes offline: the walk is incomplete and deletes nothing.
    ASSERT_TRUE(QDir(root).removeRecursively());
    walk(scanner, store, {root}, 3);
    EXPECT_EQ(indexed(db), QStringList({root, root + "/a.txt", root + "/sub"}));
}
