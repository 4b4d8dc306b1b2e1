// A source inside another source keeps its rows when the outer one is
// walked and at a refresh of every source, whatever the inner folder is
// called and also when it is reached through a link; and a folder the user
// chose is indexed even when its name is one the walk skips below a root.
// Everything runs through the real walk into the real store.
#include "Model/Scanning/FileScanner.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

void walkInto(FileScanner& scanner, SQLiteStore& store, const QStringList& roots, qint64 scanId)
{
    scanner.scan(roots, 80000, &store, scanId, nullptr, nullptr, nullptr);
    scanner.waitForIdle();
    QCoreApplication::processEvents();
}

// The rows at and below `folder`.
QStringList rowsAtOrUnder(const QString& db, const QString& folder)
{
    return SqliteFile::queryColumn(db, "SELECT path FROM file WHERE path = '" + folder + "' OR (path >= '" + folder
                                           + "/' AND path < '" + folder + "0') ORDER BY path");
}

QStringList fiveFilesIn(const QString& folder)
{
    QStringList paths{folder};
    for (int i = 0; i < 5; ++i) {
        const QString file = QStringLiteral("%1/f%2.txt").arg(folder).arg(i);
        EXPECT_TRUE(writeFile(file, "x"));
        paths << file;
    }
    paths.sort();
    return paths;
}

} // namespace

TEST(NestedSources, AnInnerSourceKeepsItsRowsAfterAnOuterWalkAndARefreshOfAll)
{
    struct Case {
        const char* kind;
        QString inner; // below the outer source
        bool link = false; // reached through a link to a folder elsewhere
    };
    const QList<Case> cases = {
        {"node_modules", "web/node_modules"},
        {"hidden", ".notes"},
        {".cache", "tools/.cache"},
        {"linked folder", "linked", true},
        {"ordinary folder", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempHome home;
        SQLiteStore store;
        FileScanner scanner;
        const QString db = store.dbPath();
        const QString outer = home.root() + "/Work";
        ASSERT_TRUE(writeFile(outer + "/top.txt", "t"));
        const QString inner = outer + "/" + c.inner;
        QStringList innerRows;
        if (c.link) {
            const QString elsewhere = home.root() + "/Elsewhere";
            fiveFilesIn(elsewhere);
            ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(inner).constData()), 0);
            innerRows = QStringList{inner};
            for (int i = 0; i < 5; ++i)
                innerRows << QStringLiteral("%1/f%2.txt").arg(inner).arg(i);
        } else {
            innerRows = fiveFilesIn(inner);
        }

        qint64 id = 0;
        walkInto(scanner, store, {inner}, ++id);
        ASSERT_EQ(rowsAtOrUnder(db, inner), innerRows);

        // The outer source alone.
        walkInto(scanner, store, {outer}, ++id);
        EXPECT_EQ(rowsAtOrUnder(db, inner), innerRows) << "after a walk of the outer source";
        EXPECT_EQ(rowsAtOrUnder(db, outer + "/top.txt"), QStringList{outer + "/top.txt"});

        // Every source at once: the inner one is walked too, so a file gone
        // from it goes from the index.
        ASSERT_TRUE(QFile::remove(inner + "/f4.txt"));
        innerRows.removeAll(inner + "/f4.txt");
        walkInto(scanner, store, {outer, inner}, ++id);
        EXPECT_EQ(rowsAtOrUnder(db, inner), innerRows) << "after a refresh of all sources";
    }
}

TEST(NestedSources, AChosenFolderIsIndexedThoughItsNameIsSkippedBelowARoot)
{
    TempHome home;
    SQLiteStore store;
    FileScanner scanner;
    const QString db = store.dbPath();
    qint64 id = 0;
    for (const QString& chosen : {home.root() + "/backup/usr", home.root() + "/mac/System",
                                  home.root() + "/me/Library/Logs", home.root() + "/disk/.Trash"}) {
        SCOPED_TRACE(chosen.toStdString());
        const QStringList rows = fiveFilesIn(chosen);
        walkInto(scanner, store, {chosen}, ++id);
        EXPECT_EQ(rowsAtOrUnder(db, chosen), rows);
    }
    // Below a chosen folder the rules hold as before.
    const QString root = home.root() + "/proj";
    ASSERT_TRUE(writeFile(root + "/a.txt", "a"));
    ASSERT_TRUE(writeFile(root + "/usr/lib/b.txt", "b"));
    ASSERT_TRUE(writeFile(root + "/node_modules/x/c.js", "c"));
    walkInto(scanner, store, {root}, ++id);
    EXPECT_EQ(rowsAtOrUnder(db, root), QStringList({root, root + "/a.txt", root + "/usr"}));
}

TEST(NestedSources, OnlyRootsTheOuterWalkEntersAreLeftToIt)
{
    TempHome home;
    const QString outer = home.root() + "/Work";
    ASSERT_TRUE(writeFile(outer + "/plain/a.txt", "a"));
    ASSERT_TRUE(writeFile(outer + "/web/node_modules/a.js", "a"));
    ASSERT_TRUE(writeFile(outer + "/.hidden/a.txt", "a"));
    ASSERT_TRUE(writeFile(home.root() + "/Elsewhere/a.txt", "a"));
    ASSERT_EQ(::symlink(QFile::encodeName(home.root() + "/Elsewhere").constData(),
                        QFile::encodeName(outer + "/linked").constData()),
              0);
    EXPECT_TRUE(FileScanner::walkEnters(outer, outer + "/plain"));
    EXPECT_FALSE(FileScanner::walkEnters(outer, outer + "/web/node_modules"));
    EXPECT_FALSE(FileScanner::walkEnters(outer, outer + "/.hidden"));
    EXPECT_FALSE(FileScanner::walkEnters(outer, outer + "/linked"));
    EXPECT_FALSE(FileScanner::walkEnters(outer, outer + "/linked/deeper"));
    EXPECT_FALSE(FileScanner::walkEnters(outer, outer + "/a/usr"));
    EXPECT_TRUE(FileScanner::walkEnters(home.root() + "/usr", home.root() + "/usr/lib"));
    EXPECT_EQ(FileScanner::normalizeRoots({outer, outer + "/plain", outer + "/web/node_modules", outer + "/linked"}),
              QStringList({outer, outer + "/web/node_modules", outer + "/linked"}));
}
