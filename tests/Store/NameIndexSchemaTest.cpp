// The name index's definition: a library whose index was made when it still
// kept column sizes opens and answers, is converted once when the start sets
// the name index up, without losing a name or a setting, and keeps working when
// the conversion cannot be made; a first scan's index built beside it goes only
// into an index of its own definition.
#include "Model/Store/NameIndexSchema.h"
#include "tests/Store/StoreFixture.h"
#include "tests/support/LogCapture.h"

namespace {

constexpr const char* kSizedDefinition = "CREATE VIRTUAL TABLE file_fts USING fts5(name, content='file', "
                                         "content_rowid='rowid', tokenize='trigram')";

class NameIndexSchemaTest : public StoreTest {
protected:
    // Read from the store's file, also while no store is open.
    QString dbPath() const { return home.korvaneData() + "/korvane.sqlite"; }
    QString read(const QString& sql) { return SqliteFile::queryText(dbPath(), sql); }
    QStringList readColumn(const QString& sql) { return SqliteFile::queryColumn(dbPath(), sql); }
    QString definition() { return read("SELECT sql FROM sqlite_master WHERE name='file_fts'"); }
    bool hasSizes() { return read("SELECT COUNT(*) FROM sqlite_master WHERE name='file_fts_docsize'") == "1"; }
    QStringList triggers()
    {
        return readColumn("SELECT name||': '||sql FROM sqlite_master WHERE type='trigger' "
                          "AND name LIKE 'file_fts%' ORDER BY name");
    }
    // Every segment and setting of the index, byte for byte.
    QStringList contents()
    {
        return readColumn("SELECT 'data '||id||' '||hex(block) FROM file_fts_data UNION ALL "
                          "SELECT 'idx '||segid||' '||hex(term)||' '||pgno FROM file_fts_idx UNION ALL "
                          "SELECT 'config '||k||' '||v FROM file_fts_config ORDER BY 1");
    }
    QStringList found(const QString& fragment)
    {
        return pathsOf(store->searchFTS({fragment}, std::nullopt, std::nullopt, 1000, "file.path"));
    }
    QStringList viaIndex(const QString& fragment)
    {
        return readColumn(QString("SELECT f.path FROM file f JOIN file_fts ON file_fts.rowid = f.rowid "
                                  "WHERE file_fts MATCH '\"%1\"' ORDER BY f.path")
                              .arg(fragment));
    }
    void reopen()
    {
        store.reset();
        store = std::make_unique<SQLiteStore>();
    }

    // Closes the store and puts an index of the earlier definition in place
    // of the current one, built from the rows (`built`: with the triggers,
    // the marker and a merge setting of its own), as that version left it.
    void makeSized(bool built, const QStringList& extra = {})
    {
        const QString db = dbPath();
        store.reset();
        QStringList steps{"DROP TABLE file_fts;", QString(kSizedDefinition) + ";"};
        if (built)
            steps << "INSERT INTO file_fts(file_fts) VALUES('rebuild');"
                  << "INSERT INTO file_fts(file_fts, rank) VALUES('automerge', 7);";
        else
            steps << "DROP TRIGGER IF EXISTS file_fts_ai;" << "DROP TRIGGER IF EXISTS file_fts_ad;"
                  << "DROP TRIGGER IF EXISTS file_fts_au;" << "DELETE FROM meta WHERE key='fts_built';";
        ASSERT_TRUE(SqliteFile::exec(db, steps + extra));
        ASSERT_EQ(SqliteFile::queryText(db, "SELECT sql FROM sqlite_master WHERE name='file_fts'"), kSizedDefinition);
        ASSERT_EQ(SqliteFile::queryText(db, "SELECT COUNT(*) FROM sqlite_master WHERE name='file_fts_docsize'"), "1");
    }

    // Names in several segments: each add() commits one.
    void addNames()
    {
        for (int batch = 0; batch < 4; ++batch) {
            QList<ScannedFile> files;
            for (int i = 0; i < 300; ++i)
                files << entry(QString("/h/b%1/Report-%2-%3.txt").arg(batch).arg(i).arg(batch * 7 % 5));
            files << entry(QString("/h/b%1/holiday-%1.jpg").arg(batch));
            add(files);
        }
    }
};

} // namespace

TEST_F(NameIndexSchemaTest, NewLibraryIndexKeepsNoColumnSizes)
{
    EXPECT_EQ(definition(), "CREATE VIRTUAL TABLE file_fts USING fts5(name, content='file', content_rowid='rowid', "
                            "tokenize='trigram', columnsize=0)");
    EXPECT_FALSE(hasSizes());
    EXPECT_TRUE(store->installFTSTriggers());
    EXPECT_TRUE(store->markFTSBuilt());
    addNames();
    exec("INSERT INTO file_fts(file_fts, rank) VALUES('integrity-check', 1)");
    EXPECT_EQ(found("liday-2").size(), 1);
}

// A built index (triggers, marker, its own merge setting) and one never built
// (no triggers, no marker) each open as before (the built one answers), and
// are converted when the start sets the name index up (installFTSTriggers for
// the built one, buildFTS for the other): the built one keeps the same
// segments, settings and triggers; both give the same answers, and later
// changes of `file` reach them as before. The start after that changes nothing.
TEST_F(NameIndexSchemaTest, SizedIndexIsConvertedAtSetUpWithEveryNameAndSetting)
{
    const QStringList reports{"/h/b0/Report-17-0.txt", "/h/b1/Report-17-2.txt", "/h/b2/Report-17-4.txt",
                              "/h/b3/Report-17-1.txt"};
    for (const bool built : {true, false}) {
        SCOPED_TRACE(built ? "built" : "never built");
        reopen();
        ASSERT_TRUE(store->installFTSTriggers());
        ASSERT_TRUE(store->markFTSBuilt());
        exec("DELETE FROM file");
        addNames();
        makeSized(built);
        const QStringList before = contents();
        const QStringList triggersBefore = triggers();
        ASSERT_EQ(viaIndex("ort-17-"), built ? reports : QStringList{});

        LogCapture log;
        reopen();
        EXPECT_TRUE(hasSizes());
        EXPECT_EQ(store->ftsBuilt(), built);
        if (built) {
            EXPECT_EQ(found("ort-17-"), reports);
            ASSERT_TRUE(store->installFTSTriggers());
            EXPECT_EQ(contents(), before);
            EXPECT_EQ(triggers(), triggersBefore);
        } else {
            ASSERT_TRUE(store->buildFTS());
            EXPECT_EQ(triggers().size(), 3);
        }
        EXPECT_EQ(definition(), "CREATE VIRTUAL TABLE file_fts USING fts5(name, content='file', "
                                "content_rowid='rowid', tokenize='trigram', columnsize=0)");
        EXPECT_FALSE(hasSizes());
        EXPECT_EQ(read("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'file_fts_sized%'"), "0");
        EXPECT_TRUE(store->ftsBuilt());
        exec("INSERT INTO file_fts(file_fts, rank) VALUES('integrity-check', 1)");
        EXPECT_EQ(viaIndex("ort-17-"), reports);
        EXPECT_EQ(found("ort-17-"), reports);
        EXPECT_EQ(read("SELECT v FROM file_fts_config WHERE k='automerge'"), built ? "7" : "");

        // New, renamed and removed rows through the triggers.
        add({entry("/h/new/holiday-new.png")});
        exec("UPDATE file SET name='vacation.jpg' WHERE path='/h/b1/holiday-1.jpg'");
        exec("DELETE FROM file WHERE path='/h/b2/holiday-2.jpg'");
        EXPECT_EQ(viaIndex("holiday"), (QStringList{"/h/b0/holiday-0.jpg", "/h/b3/holiday-3.jpg",
                                                    "/h/new/holiday-new.png"}));
        EXPECT_EQ(viaIndex("vacat"), QStringList{"/h/b1/holiday-1.jpg"});
        exec("INSERT INTO file_fts(file_fts, rank) VALUES('integrity-check', 1)");
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();

        const qint64 schema = count("PRAGMA schema_version");
        reopen();
        ASSERT_TRUE(store->installFTSTriggers());
        EXPECT_EQ(count("PRAGMA schema_version"), schema);
    }
}

// When the conversion fails (here a table in the way of its rename) nothing of
// it stays: the index of the earlier definition answers and follows changes
// as before, and the next start's set-up converts it.
TEST_F(NameIndexSchemaTest, FailedConversionLeavesTheSizedIndexWorking)
{
    ASSERT_TRUE(store->installFTSTriggers());
    ASSERT_TRUE(store->markFTSBuilt());
    addNames();
    makeSized(true, {"CREATE TABLE file_fts_sized(x);"});
    const QStringList before = contents();
    reopen();
    {
        LogCapture log;
        EXPECT_TRUE(store->installFTSTriggers());
        EXPECT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
    }
    EXPECT_EQ(definition(), kSizedDefinition);
    EXPECT_TRUE(hasSizes());
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(triggers().size(), 3);
    EXPECT_EQ(found("liday-3"), QStringList{"/h/b3/holiday-3.jpg"});
    add({entry("/h/new/holiday-new.png")});
    EXPECT_EQ(found("liday-new"), QStringList{"/h/new/holiday-new.png"});
    exec("INSERT INTO file_fts(file_fts, rank) VALUES('integrity-check', 1)");

    exec("DROP TABLE file_fts_sized");
    LogCapture log;
    reopen();
    EXPECT_TRUE(store->installFTSTriggers());
    EXPECT_FALSE(hasSizes());
    EXPECT_EQ(found("liday-new"), QStringList{"/h/new/holiday-new.png"});
    exec("INSERT INTO file_fts(file_fts, rank) VALUES('integrity-check', 1)");
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

// A first scan into an empty library whose index is still of the earlier
// definition (its conversion failed): the index built beside the scan keeps no
// column sizes, so it is not copied in; the rebuild from the table makes an
// index that agrees with its table in full.
TEST_F(NameIndexSchemaTest, FirstScanIntoASizedIndexRebuildsItFromTheTable)
{
    makeSized(true, {"CREATE TABLE file_fts_sized(x);"});
    reopen();
    {
        LogCapture log; // the failed conversion's one line
        ASSERT_TRUE(store->installFTSTriggers());
    }
    ASSERT_TRUE(hasSizes());
    store->beginScan({"/first"}, 1);
    for (int i = 0; i < 21000; ++i) // the first batch commits at 20,000 rows
        store->write(entry(QString("/first/report-%1.txt").arg(i), i, 1000 + i));
    store->finishScan(false);
    EXPECT_TRUE(store->ftsBuilt());
    exec("INSERT INTO file_fts(file_fts, rank) VALUES('integrity-check', 1)");
    EXPECT_EQ(count("SELECT COUNT(*) FROM file_fts_docsize"), 21000);
    EXPECT_EQ(viaIndex("t-2099").size(), 11);
}
