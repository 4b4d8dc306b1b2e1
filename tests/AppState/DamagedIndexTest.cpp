// An index database that is not one: nothing is written over it, the state
// says so, and a rebuild restarts into a new index with the damaged file
// kept aside byte for byte.
#include "tests/AppState/AppStateFixture.h"

#include "Model/Models/SettingsKeys.h"

#include <QDir>
#include <QFile>

namespace {

class DamagedIndexTest : public AppStateTest {};

// Writes garbage over the page that holds the rows of `table` in the
// database at `db` (closed): its schema still reads, its rows do not.
bool damageTable(const QString& db, const QString& table)
{
    const qint64 page = SqliteFile::queryText(db, "SELECT rootpage FROM sqlite_master WHERE name='" + table + "'").toLongLong();
    const qint64 size = SqliteFile::queryText(db, "PRAGMA page_size").toLongLong();
    if (page < 2 || size < 512)
        return false;
    QFile f(db);
    if (!f.open(QIODevice::ReadWrite) || !f.seek((page - 1) * size))
        return false;
    return f.write(QByteArray(int(size), char(0x5a))) == size;
}

} // namespace

TEST_F(DamagedIndexTest, AGarbageIndexIsSaidAndARebuildKeepsItAsideAndStartsANewOne)
{
    const QString db = SQLiteStore::defaultPath();
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += "not a database ";
    ASSERT_TRUE(writeFile(db, garbage));

    AppState& s = start();
    EXPECT_TRUE(s.facts()->indexDamaged());
    EXPECT_TRUE(s.store().damaged());
    EXPECT_EQ(s.facts()->totalIndexed(), 0);
    EXPECT_EQ(readAll(db), garbage) << "nothing is written over it";

    bool restarted = false, quit = false;
    s.shell()->startNewInstance = [&] { return restarted = true; };
    s.shell()->quitApp = [&] { quit = true; };
    s.indexRepair()->rebuildIndex();
    ASSERT_TRUE(waitUntil([&] { return quit; }));
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(settings().boolValue(IndexRepair::rebuildIndexKey));
    stop();

    // The next start sets it aside before the store opens.
    now = now.addSecs(5);
    AppState& again = start();
    EXPECT_FALSE(again.facts()->indexDamaged());
    EXPECT_FALSE(settings().boolValue(IndexRepair::rebuildIndexKey));
    const QStringList aside = QDir(QFileInfo(db).path()).entryList({"korvane.sqlite.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(QFileInfo(db).path() + "/" + aside.first()), garbage);
    EXPECT_TRUE(again.shell()->toastMsg().value_or(QString()).startsWith("Started a new index — the damaged one was kept as “"
                                                               + aside.first() + "”"))
        << again.shell()->toastMsg().value_or(QString()).toStdString();
    EXPECT_EQ(settings().number(SettingsKeys::lastAutoRefresh).value_or(-1), 0);
    // The new index takes rows.
    again.store().beginScan({}, 1);
    again.store().write(fileEntry(home.root() + "/a.txt", 1));
    again.store().finishScan(false);
    EXPECT_TRUE(again.store().fileRow(home.root() + "/a.txt").has_value());

    // A healthy index is never offered a rebuild.
    again.indexRepair()->rebuildIndex();
    EXPECT_FALSE(settings().boolValue(IndexRepair::rebuildIndexKey));
}

// Damage met while the application runs (a page of the file table no longer
// reads): the index is checked, found damaged and said to be, as a damaged
// file at start is, and Find says so instead of finding nothing.
TEST_F(DamagedIndexTest, DamageMetWhileRunningIsFoundAndSaid)
{
    AppState& first = start();
    first.store().beginScan({}, 1);
    for (int i = 0; i < 400; ++i)
        first.store().write(fileEntry(home.root() + "/doc-" + QString::number(i) + ".txt", 1));
    first.store().finishScan(false);
    EXPECT_TRUE(first.store().checkIntact()) << "a sound index is found sound";
    EXPECT_FALSE(first.store().damaged());
    stop();

    const QString db = SQLiteStore::defaultPath();
    ASSERT_TRUE(damageTable(db, "file"));
    AppState& s = start();
    EXPECT_FALSE(s.store().damaged()) << "its header and schema read";
    // A read of the damaged rows, as any search makes.
    s.store().fileRow(home.root() + "/doc-1.txt");
    ASSERT_TRUE(waitUntil([&] { return s.facts()->indexDamaged(); }));
    EXPECT_TRUE(s.store().damaged());
    EXPECT_FALSE(s.store().checkIntact());
    // The way out is the one Home offers for a damaged file.
    bool quit = false;
    s.shell()->startNewInstance = [] { return true; };
    s.shell()->quitApp = [&] { quit = true; };
    s.indexRepair()->rebuildIndex();
    ASSERT_TRUE(waitUntil([&] { return quit; }));
    EXPECT_TRUE(settings().boolValue(IndexRepair::rebuildIndexKey));
}
