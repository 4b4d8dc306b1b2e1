// The scan writer keeps the name index by batches (triggers off on its own
// connection): inserted, renamed and removed rows, several batches, a cancelled
// and an interrupted scan, and a failed upkeep that marks the index for a rebuild.
// "In step" is checked against the index's own terms, not through the content table.
#include "tests/Store/StoreFixture.h"
#include "tests/support/LogCapture.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// Every (row id, trigram) occurrence the name index holds, read from the index itself.
QStringList indexedTrigrams(const QString& dbPath)
{
    QStringList out;
    sqlite3* c = nullptr;
    sqlite3_open_v2(dbPath.toUtf8().constData(), &c, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(c, "CREATE VIRTUAL TABLE temp.terms USING fts5vocab(main, 'file_fts', 'instance')", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(c, "SELECT doc, term FROM temp.terms", -1, &s, nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW)
            out << QString::number(sqlite3_column_int64(s, 0)) + QLatin1Char(':')
                    + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
    sqlite3_finalize(s);
    sqlite3_close_v2(c);
    std::sort(out.begin(), out.end());
    return out;
}

class NameIndexUpkeepTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(store->installFTSTriggers());
        ASSERT_TRUE(store->markFTSBuilt());
    }

    // What the index must hold: each row's lower-cased name cut into trigrams.
    QStringList expectedTrigrams()
    {
        QStringList out;
        const QStringList rows = column("SELECT rowid || ':' || name FROM file");
        for (const QString& row : rows) {
            const qsizetype colon = row.indexOf(QLatin1Char(':'));
            const QString id = row.left(colon);
            const QString name = row.mid(colon + 1).toLower();
            for (qsizetype i = 0; i + 3 <= name.size(); ++i)
                out << id + QLatin1Char(':') + name.mid(i, 3);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    void expectInStep()
    {
        const QStringList indexed = indexedTrigrams(store->dbPath());
        const QStringList expected = expectedTrigrams();
        EXPECT_EQ(indexed.size(), expected.size());
        EXPECT_TRUE(indexed == expected) << "the name index differs from the names in `file`";
    }

    QStringList nameHits(const QString& fragment)
    {
        return pathsOf(store->searchFTS({fragment}, std::nullopt, std::nullopt, 100, "file.path"));
    }

    static ScannedFile named(const QString& path, const QString& name, qint64 size = 10)
    {
        ScannedFile f = entry(path, size);
        f.name = name;
        return f;
    }

    static QList<ScannedFile> numbered(int from, int to)
    {
        QList<ScannedFile> out;
        for (int i = from; i < to; ++i)
            out << entry(QString("/n/f%1-note.txt").arg(i));
        return out;
    }
};

} // namespace

TEST_F(NameIndexUpkeepTest, InsertsRenamesAndRemovalsStayInStepAcrossBatches)
{
    // 12,000 new rows: two commits inside the scan and the rest at its finish.
    scan({"/n"}, numbered(0, 12000), 1);
    expectInStep();
    EXPECT_EQ(nameHits("f11999-").size(), 1);

    // A file restored outside a scan is indexed by the trigger on its own connection.
    store->indexSingle(entry("/n/restored-kiwi.txt"));

    // The re-scan renames a few rows in the first and in a later batch, writes one
    // path twice under two new names, adds rows, and no longer sees f5000..f5099.
    QList<ScannedFile> again;
    for (const ScannedFile& f : numbered(0, 12000)) {
        const int i = f.path.mid(4).section('-', 0, 0).toInt();
        if (i >= 5000 && i < 5100)
            continue;
        if (i < 50 || (i >= 9000 && i < 9050))
            again << named(f.path, QString("renamed-%1-mango.txt").arg(i), 11);
        else
            again << f;
    }
    again << named("/n/f7-note.txt", "twice-papaya.txt", 12) << named("/n/f7-note.txt", "last-guava.txt", 13);
    again << entry("/n/restored-kiwi.txt");
    for (int i = 0; i < 300; ++i)
        again << entry(QString("/n/new%1-lime.txt").arg(i));
    LogCapture log;
    scan({"/n"}, again, 2);

    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    expectInStep();
    EXPECT_EQ(count("SELECT COUNT(*) FROM file"), 12000 - 100 + 300 + 1);
    EXPECT_EQ(nameHits("mango").size(), 99u); // f7 was renamed again
    EXPECT_EQ(nameHits("papaya"), QStringList{});
    EXPECT_EQ(nameHits("guava"), QStringList{"/n/f7-note.txt"});
    EXPECT_EQ(nameHits("f5050-"), QStringList{});
    EXPECT_EQ(nameHits("kiwi"), QStringList{"/n/restored-kiwi.txt"});
    EXPECT_TRUE(store->ftsBuilt());

    // The triggers are on again on the writer's connection once the scan is over.
    ASSERT_EQ(sqlite3_exec(StoreTestPeer::db(*store), "UPDATE file SET name='after-quince.txt' WHERE path='/n/f1-note.txt'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(nameHits("quince"), QStringList{"/n/f1-note.txt"});
    expectInStep();
}

TEST_F(NameIndexUpkeepTest, CancelledAndIncompleteScansKeepWhatTheyWroteIndexed)
{
    scan({"/d"}, {entry("/d/alpha.txt"), entry("/d/bravo.txt"), entry("/d/charlie.txt")}, 1);
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "incomplete");
        const qint64 id = cancelled ? 2 : 3;
        store->beginScan({"/d"}, id);
        store->write(named("/d/alpha.txt", QString("omega%1.txt").arg(id), id));
        store->write(entry(QString("/d/delta%1.txt").arg(id)));
        if (!cancelled)
            store->markIncomplete();
        store->finishScan(cancelled);
        expectInStep();
    }
    // bravo and charlie were not seen, but neither scan was complete.
    EXPECT_EQ(paths(), (QStringList{"/d/alpha.txt", "/d/bravo.txt", "/d/charlie.txt", "/d/delta2.txt", "/d/delta3.txt"}));
    EXPECT_EQ(nameHits("omega"), QStringList{"/d/alpha.txt"});
    EXPECT_EQ(nameHits("cha"), QStringList{"/d/charlie.txt"});
}

TEST_F(NameIndexUpkeepTest, InterruptedScanLeavesOnlyCommittedBatchesAndAnIndexInStep)
{
    scan({"/n"}, numbered(0, 10), 1);
    store->beginScan({"/n"}, 2);
    constexpr int batch = SQLiteStore::kScanBatchRows;
    for (const ScannedFile& f : numbered(10, 10 + batch + 2000))
        store->write(f);
    // The process ends in the middle of the second batch: no finish, no commit.
    store.reset();
    store = std::make_unique<SQLiteStore>();

    EXPECT_EQ(count("SELECT COUNT(*) FROM file"), 10 + batch);
    expectInStep();
    EXPECT_TRUE(store->ftsBuilt());
    scan({"/n"}, numbered(0, 20), 3);
    expectInStep();
}

TEST_F(NameIndexUpkeepTest, FailedUpkeepKeepsTheRowsAndMarksTheIndexForARebuild)
{
    scan({"/d"}, {entry("/d/alpha.txt")}, 1);
    // A name index that no longer takes rows stands in for a failing index write.
    exec("DROP TABLE file_fts");
    exec("CREATE TABLE file_fts(other TEXT)");

    LogCapture log;
    scan({"/d"}, {entry("/d/bravo.txt"), entry("/d/charlie.txt")}, 2);

    // The scan itself went through: new rows stored, the unseen one removed.
    EXPECT_EQ(paths(), (QStringList{"/d/bravo.txt", "/d/charlie.txt"}));
    EXPECT_FALSE(store->ftsBuilt());
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines().first().startsWith("Korvane SQLite error during INSERT INTO file_fts(rowid,name)"))
        << log.lines().first().toStdString();

    // The rebuild at the next start brings the index back.
    exec("DROP TABLE file_fts");
    exec("CREATE VIRTUAL TABLE file_fts USING fts5(name, content='file', content_rowid='rowid', tokenize='trigram')");
    EXPECT_TRUE(store->buildFTS());
    EXPECT_TRUE(store->ftsBuilt());
    expectInStep();
    EXPECT_EQ(nameHits("bra"), QStringList{"/d/bravo.txt"});
}
