// The database file: location, one-time legacy move, schema and migrations.
#include "Model/Store/SQLiteStore.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Opens a store on a database file prepared in a temporary home, closes it again, and then
// inspects the file itself for its tables, indexes, columns and rows. The store mostly lives in a
// block of its own, so that it is closed before the file is read. The starting files range from
// none at all to older layouts, duplicate rows, a database in the legacy folder and a path that
// cannot be opened. Where a log is captured, opening is expected to be silent, except for the one
// schema statement made to fail. The expected names are sorted, because the queries they are
// compared with sort by name.
const QStringList kTables = {"analysis",     "audit_event", "backlog_settled", "change_count", "chunk",           "content_digest", "content_text",
                             "dir_index",    "embedding",   "embedding_q8", "file",         "file_collection", "file_collection_item", "folder_totals_kept", "glacier",
                             "image_meta",   "mcp_exposure", "mcp_shared_folder", "meta", "source_filesystem", "user_tags"};
// Covers the indexes whose names start with idx_; those SQLite makes itself for keys are named
// sqlite_autoindex_ and stay out. The whole list is compared, so an index added to the schema has
// to be added here in sorted place.
const QStringList kIndexes = {"idx_chunk_path", "idx_collection_item_path", "idx_file_ext",
                              "idx_file_grp",   "idx_file_is_dir",          "idx_file_modified",
                              "idx_file_path_u", "idx_file_size"};

// SQLite stores no SQL text for its automatic indexes. Without IFNULL the concatenation would be
// null for them, and their type and name would be lost from the dump.
QString schemaDump(const QString& db)
{
    return SqliteFile::queryColumn(db, "SELECT type||' '||name||' '||IFNULL(sql,'') FROM sqlite_master "
                                       "ORDER BY type, name")
        .join('\n');
}

// The columns come in table order, so comparing the whole list also checks their order. A table
// that does not exist gives an empty list.
QStringList columnsOf(const QString& db, const QString& table)
{
    return SqliteFile::queryColumn(db, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
}

} // namespace

TEST(SQLiteStoreSchema, FirstStartCreatesFolderDatabaseAndCompleteSchema)
{
    TempHome home;
    LogCapture log;
    {
        SQLiteStore store;
        EXPECT_EQ(store.dbPath(), home.korvaneData() + "/korvane.sqlite");
    }
    const QString db = home.korvaneData() + "/korvane.sqlite";
    ASSERT_TRUE(QFileInfo::exists(db));

    // Each full-text table brings helper tables that carry its name as a prefix; they belong to
    // SQLite, as do the sqlite_ ones, and are left out of the comparison.
    const QStringList tables = SqliteFile::queryColumn(
        db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'file_fts%' "
            "AND name NOT LIKE 'content_fts%' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    EXPECT_EQ(tables, kTables);
    // SQLite keeps the statement nearly as it was written, so a change in spacing or option order
    // fails here too. The options matter to searches: with content= the text stays in the named
    // table and is looked up by rowid, so index and table have to be kept in step.
    EXPECT_EQ(SqliteFile::queryText(db, "SELECT sql FROM sqlite_master WHERE name='content_fts'"),
              "CREATE VIRTUAL TABLE content_fts USING fts5(body, content='content_text', content_rowid='id', "
              "tokenize='unicode61 remove_diacritics 2')");
    EXPECT_EQ(SqliteFile::queryText(db, "SELECT sql FROM sqlite_master WHERE name='file_fts'"),
              "CREATE VIRTUAL TABLE file_fts USING fts5(name, content='file', content_rowid='rowid', "
              "tokenize='trigram', columnsize=0)");
    const QStringList indexes = SqliteFile::queryColumn(
        db, "SELECT name FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%' ORDER BY name");
    EXPECT_EQ(indexes, kIndexes);
    // WAL mode is recorded in the database file, which is why a connection other than the store's
    // reads it back.
    EXPECT_EQ(SqliteFile::queryText(db, "PRAGMA journal_mode"), "wal");
    // The last five columns, from scan_id on without indexed_at, are the ones the old table in
    // OldSchemaGetsAdditiveColumnsAndKeepsRows lacks.
    EXPECT_EQ(columnsOf(db, "file"),
              QStringList({"id", "path", "name", "ext", "grp", "size", "modified", "is_package", "indexed_at",
                           "scan_id", "is_dir", "accessed", "glacier_path", "glacier_entry"}));
    EXPECT_TRUE(columnsOf(db, "image_meta").contains("place"));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

TEST(SQLiteStoreSchema, SecondStartChangesNothingAndLogsNothing)
{
    TempHome home;
    { SQLiteStore first; }
    const QString db = home.korvaneData() + "/korvane.sqlite";
    // The dump holds the SQL text too, so an object that is dropped and made again with other
    // wording shows as a change, not just one that comes or goes.
    const QString before = schemaDump(db);
    LogCapture log;
    { SQLiteStore second; }
    EXPECT_EQ(schemaDump(db), before);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

// korvane-mcp keeps vectors and nominations, the store its names, analyses
// and vectors in memory by these counts: every change of a counted table (of
// the file columns kept) moves its count, nothing else does, and an index made
// before the counts existed gets them at its next open.
TEST(SQLiteStoreSchema, ChangeCountsFollowTheirTablesOnlyAndReachOlderIndexes)
{
    TempHome home;
    { SQLiteStore first; }
    const QString db = home.korvaneData() + "/korvane.sqlite";
    // Takes the file back to the state before the counts: three triggers on each of four tables,
    // then the table they write to. The triggers need statements of their own, as dropping
    // change_count would leave them on their tables.
    QStringList older;
    for (const char* table : {"embedding", "mcp_exposure", "file", "analysis"})
        for (const char* event : {"insert", "update", "delete"})
            older << QStringLiteral("DROP TRIGGER %1_count_%2").arg(table, event);
    older << "DROP TABLE change_count";
    ASSERT_TRUE(SqliteFile::exec(db, older));
    { SQLiteStore second; }
    // The counts of analysis, embedding, file and mcp_exposure, in this order.
    auto counts = [&] {
        return SqliteFile::queryColumn(db, "SELECT n FROM change_count ORDER BY name").join(' ');
    };
    // Counts added to an existing file start at 0.
    EXPECT_EQ(counts(), "0 0 0 0");

    struct Step {
        const char* sql;
        const char* after;
    };
    // The steps build on each other, and each string is the running total after its statement.
    // INSERT OR REPLACE moves a count by one, not two: unless recursive triggers are switched on,
    // SQLite fires no delete trigger for the row it replaces. So the second embedding insert goes
    // from 1 to 2.
    const Step steps[] = {
        {"INSERT INTO file(path, name) VALUES('/a', 'a')", "0 0 1 0"},
        {"INSERT INTO audit_event(ts, verb) VALUES(1, 'read')", "0 0 1 0"},
        {"INSERT INTO analysis(path, summary) VALUES('/a', 's')", "1 0 1 0"},
        {"UPDATE analysis SET summary = 't'", "2 0 1 0"},
        {"INSERT INTO embedding(path, dim, vec) VALUES('/a', 1, x'00000000')", "2 1 1 0"},
        {"INSERT OR REPLACE INTO embedding(path, dim, vec) VALUES('/a', 1, x'0000803f')", "2 2 1 0"},
        {"UPDATE embedding SET vec = x'00000040'", "2 3 1 0"},
        {"DELETE FROM embedding", "2 4 1 0"},
        {"INSERT INTO mcp_exposure(path, allow_content) VALUES('/a', 0)", "2 4 1 1"},
        {"UPDATE mcp_exposure SET allow_content = 1", "2 4 1 2"},
        {"DELETE FROM mcp_exposure", "2 4 1 3"},
        // Columns no kept row holds leave the file count alone.
        {"UPDATE file SET accessed = 5, indexed_at = 6, scan_id = 7, glacier_path = '/g'", "2 4 1 3"},
        {"UPDATE file SET size = 10", "2 4 2 3"},
        {"UPDATE file SET path = '/b', name = 'b'", "2 4 3 3"},
        {"INSERT OR REPLACE INTO file(path, name) VALUES('/b', 'b2')", "2 4 4 3"},
        {"DELETE FROM file", "2 4 5 3"},
        {"DELETE FROM analysis", "3 4 5 3"},
    };
    // No store is open while these run, so it is the triggers in the file that count, and changes
    // made by another program are counted as well.
    for (const Step& s : steps) {
        ASSERT_TRUE(SqliteFile::exec(db, {s.sql})) << s.sql;
        EXPECT_EQ(counts(), s.after) << s.sql;
    }
    { SQLiteStore third; } // another open keeps the counts
    // A further open must neither reset the counts nor move them; they still read "3 4 5 3".
    EXPECT_EQ(counts(), steps[std::size(steps) - 1].after);
}

TEST(SQLiteStoreSchema, LegacyMoveCases)
{
    // An empty suffix stands for the database file itself, so an empty list means that there is no
    // legacy database, even when legacy thumbnails exist.
    struct Case {
        const char* name;
        bool newDbExists;
        QStringList legacyFiles; // suffixes present beside pellith.sqlite
        bool legacyThumbs;
        bool newThumbs;
        QStringList expectMovedSuffixes;
        bool expectThumbsMoved;
    };
    const Case cases[] = {
        {"db and wal move, shm absent", false, {"", "-wal"}, true, false, {"", "-wal"}, true},
        {"thumbnails stay when new ones exist", false, {""}, true, true, {""}, false},
        {"nothing moves when the new db exists", true, {"", "-wal", "-shm"}, true, false, {}, false},
        {"no legacy db: nothing", false, {}, true, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString legacy = home.dataHome() + "/Pellith";
        const QString korvane = home.korvaneData();
        QDir().mkpath(korvane);
        // A legacy database that is a real SQLite file with one marker row.
        if (c.legacyFiles.contains(""))
            ASSERT_TRUE(SqliteFile::exec(legacy + "/pellith.sqlite",
                                         {"PRAGMA journal_mode=DELETE;", "CREATE TABLE legacy_marker(x);"}));
        // Only the place of these side files is checked, so they hold plain text such as
        // "legacy-wal". The database above is made in DELETE journal mode, which creates neither
        // -wal nor -shm, so just the ones the case lists are there.
        for (const QString& s : c.legacyFiles)
            if (!s.isEmpty())
                ASSERT_TRUE(writeFile(legacy + "/pellith.sqlite" + s, "legacy" + s.toUtf8()));
        if (c.legacyThumbs)
            ASSERT_TRUE(writeFile(legacy + "/thumbnails/a.png", "old-thumb"));
        if (c.newThumbs)
            ASSERT_TRUE(writeFile(korvane + "/thumbnails/b.png", "new-thumb"));
        if (c.newDbExists)
            ASSERT_TRUE(SqliteFile::exec(korvane + "/korvane.sqlite", {"CREATE TABLE new_marker(x);"}));
        const bool expectDbMoved = c.expectMovedSuffixes.contains("");
        { SQLiteStore store; }

        // A moved file must be gone from the old place, and one that was there but not moved must
        // still be there. A suffix the case never created, such as -shm in the first one, is not
        // checked.
        for (const QString& s : {QString(""), QString("-wal"), QString("-shm")}) {
            const bool moved = c.expectMovedSuffixes.contains(s);
            if (moved)
                EXPECT_FALSE(QFileInfo::exists(legacy + "/pellith.sqlite" + s)) << s.toStdString();
            else if (c.legacyFiles.contains(s))
                EXPECT_TRUE(QFileInfo::exists(legacy + "/pellith.sqlite" + s)) << s.toStdString();
        }
        // The marker table shows that the store opened the moved database; a new one made at the
        // same path would lack it.
        if (expectDbMoved) {
            EXPECT_EQ(SqliteFile::queryText(korvane + "/korvane.sqlite",
                                            "SELECT count(*) FROM sqlite_master WHERE name='legacy_marker'"),
                      "1");
        }
        // The counterpart for a database that was already in the new place: its own marker has to
        // survive, so the legacy file did not replace it.
        if (c.newDbExists) {
            EXPECT_EQ(SqliteFile::queryText(korvane + "/korvane.sqlite",
                                            "SELECT count(*) FROM sqlite_master WHERE name='new_marker'"),
                      "1");
        }
        // Thumbnails move only along with the database and only where the new folder has none:
        // b.png keeps a.png back in the second case, the missing legacy database does so in the
        // last.
        EXPECT_EQ(QFileInfo::exists(korvane + "/thumbnails/a.png"), c.expectThumbsMoved);
        EXPECT_EQ(QFileInfo::exists(legacy + "/thumbnails/a.png"), c.legacyThumbs && !c.expectThumbsMoved);
        if (c.newThumbs)
            EXPECT_TRUE(QFileInfo::exists(korvane + "/thumbnails/b.png"));
        // The legacy folder itself always stays.
        if (!c.legacyFiles.isEmpty() || c.legacyThumbs)
            EXPECT_TRUE(QFileInfo(legacy).isDir());
    }
}

TEST(SQLiteStoreSchema, OldSchemaGetsAdditiveColumnsAndKeepsRows)
{
    TempHome home;
    const QString db = home.korvaneData() + "/korvane.sqlite";
    // Both tables have rows and lack later columns: file has no scan_id, is_dir, accessed or
    // glacier columns, image_meta has no place.
    ASSERT_TRUE(SqliteFile::exec(
        db, {"CREATE TABLE file(id INTEGER PRIMARY KEY, path TEXT NOT NULL, name TEXT, ext TEXT, grp TEXT, "
             "size INTEGER, modified INTEGER, is_package INTEGER, indexed_at INTEGER);",
             "INSERT INTO file(path,name,ext,grp,size,modified,is_package,indexed_at) "
             "VALUES('/a/x.txt','x.txt','txt','Documents',12,1700000000,0,1700000001);",
             "CREATE TABLE image_meta(path TEXT PRIMARY KEY, make TEXT, model TEXT, lens TEXT, iso INTEGER, "
             "fnumber REAL, exposure TEXT, focal REAL, taken_at INTEGER, lat REAL, lon REAL, width INTEGER, "
             "height INTEGER);",
             "INSERT INTO image_meta(path, make) VALUES('/a/p.jpg','Canon');"}));
    LogCapture log;
    { SQLiteStore store; }
    EXPECT_TRUE(columnsOf(db, "file").contains("scan_id"));
    EXPECT_TRUE(columnsOf(db, "file").contains("glacier_entry"));
    EXPECT_TRUE(columnsOf(db, "image_meta").contains("place"));
    // The old row reads 0 for is_dir but null for accessed: not being a folder is assumed for it,
    // while an unknown access time stays unknown. IFNULL is needed because one null would turn the
    // whole joined text into null.
    EXPECT_EQ(SqliteFile::queryText(db, "SELECT name||'|'||size||'|'||is_dir||'|'||IFNULL(accessed,'null') "
                                        "FROM file"),
              "x.txt|12|0|null");
    EXPECT_EQ(SqliteFile::queryText(db, "SELECT make FROM image_meta"), "Canon");
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

TEST(SQLiteStoreSchema, EarlierLibrarysLastUseIndexGoesAndRowsStay)
{
    TempHome home;
    const QString db = home.korvaneData() + "/korvane.sqlite";
    { SQLiteStore store; }
    // The first open has made the present schema, so the index added by hand is the only thing the
    // next open has to clear away.
    ASSERT_TRUE(SqliteFile::exec(
        db, {"CREATE INDEX idx_file_lastused ON file(COALESCE(NULLIF(accessed,0), modified));",
             "INSERT INTO file(path,name,ext,grp,size,modified,is_package,indexed_at,is_dir,accessed) "
             "VALUES('/a/x.txt','x.txt','txt','Documents',12,1700000000,0,1700000001,0,1700000500);"}));
    LogCapture log;
    { SQLiteStore store; }
    EXPECT_EQ(SqliteFile::queryText(db, "SELECT COUNT(*) FROM sqlite_master WHERE name='idx_file_lastused'"), "0");
    // Only the index goes; the accessed column it was built on keeps its value.
    EXPECT_EQ(SqliteFile::queryText(db, "SELECT path||'|'||accessed FROM file"), "/a/x.txt|1700000500");
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

TEST(SQLiteStoreSchema, DuplicatePathRowsCollapseToSmallestRowId)
{
    TempHome home;
    const QString db = home.korvaneData() + "/korvane.sqlite";
    // Ids 7, 3 and 9 share one path and are inserted in that order, so the row to keep is neither
    // the first nor the last written. Id 5 has a path of its own and must not be touched.
    ASSERT_TRUE(SqliteFile::exec(
        db, {"CREATE TABLE file(id INTEGER PRIMARY KEY, path TEXT NOT NULL, name TEXT, ext TEXT, grp TEXT, "
             "size INTEGER, modified INTEGER, is_package INTEGER, indexed_at INTEGER);",
             "INSERT INTO file(id,path,name,size) VALUES(7,'/d/a','first',1);",
             "INSERT INTO file(id,path,name,size) VALUES(3,'/d/a','smallest',2);",
             "INSERT INTO file(id,path,name,size) VALUES(9,'/d/a','last',3);",
             "INSERT INTO file(id,path,name,size) VALUES(5,'/d/b','other',4);"}));
    { SQLiteStore store; }
    EXPECT_EQ(SqliteFile::queryColumn(db, "SELECT id||':'||name FROM file ORDER BY id"),
              QStringList({"3:smallest", "5:other"}));
    // SQLite refuses a unique index over repeated values, so the extra rows have to be gone before
    // paths can be held unique.
    EXPECT_EQ(SqliteFile::queryText(db, "SELECT count(*) FROM sqlite_master WHERE name='idx_file_path_u'"), "1");
}

TEST(SQLiteStoreSchema, FailingSchemaStatementLogsOneLineAndOpeningContinues)
{
    TempHome home;
    const QString db = home.korvaneData() + "/korvane.sqlite";
    // A chunk table without a path column makes exactly one statement fail.
    ASSERT_TRUE(SqliteFile::exec(db, {"CREATE TABLE chunk(ord INTEGER, text TEXT);"}));
    LogCapture log;
    { SQLiteStore store; }
    // One line in total: a failed statement must neither be repeated nor set off further errors.
    ASSERT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
    // The line holds the failed statement with its own semicolon, then a colon and SQLite's
    // message, hence the ";:" in the middle. The message also shows that the existing chunk table
    // was left in its shape, without a path column.
    EXPECT_EQ(log.lines().first(), "Korvane SQLite error during CREATE INDEX IF NOT EXISTS idx_chunk_path ON "
                                   "chunk(path);: no such column: path");
    // Later statements still ran.
    EXPECT_EQ(SqliteFile::queryText(db, "SELECT count(*) FROM sqlite_master WHERE name='glacier'"), "1");
}

TEST(SQLiteStoreSchema, UnopenableDatabaseFailsQuietly)
{
    TempHome home;
    // A folder where the database file should be: every open fails.
    QDir().mkpath(home.korvaneData() + "/korvane.sqlite");
    LogCapture log;
    // Unlike a failing statement, a failing open logs nothing. The store is still constructed, and
    // destroyed at the end of the test, with no usable database behind it.
    SQLiteStore store;
    EXPECT_TRUE(log.lines().isEmpty());
}
