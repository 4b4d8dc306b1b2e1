// Export and import of the index between two stores, and the bulk clean-ups.
#include "Model/Store/SQLiteStore.h"
#include "tests/Store/IndexRows.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The per-path tables besides `file`.
const QStringList kPathTables = {"analysis",  "embedding", "chunk",   "image_meta",
                                 "mcp_exposure", "dir_index", "user_tags"};

// Drops order and repeats, so a table with two rows for each path, such as chunk, can be compared
// with a plain list of paths. It therefore checks which paths are present, not how many rows each
// has.
QSet<QString> setOf(const QStringList& l) { return {l.begin(), l.end()}; }

// Gives each path a row in every per-path table (two passages each).
bool addPerPathRows(SQLiteStore& s, const QStringList& paths)
{
    // Stops at the first path whose statements fail. Most of the inserts name no columns, so their
    // values must follow the column order and count of the store's schema.
    for (const QString& p : paths) {
        const QString q = IndexRows::quoted(p);
        // The quoted path is a complete SQL literal, and a single arg() call puts it at every %1.
        // The summary also contains the path as text, which lets a test tell a rebased path column
        // from rewritten contents.
        const QString sql =
            QStringLiteral(
                "INSERT INTO analysis VALUES(%1,'sum of '||%1,'Tag\nPlace','Text',7);"
                "INSERT INTO embedding VALUES(%1,1,X'0000803F');"
                "INSERT INTO chunk VALUES(%1,0,0,'first',1,X'0000803F'),(%1,1,9,'second',1,X'0000803F');"
                "INSERT INTO image_meta(path,make,model,iso,taken_at,place) VALUES(%1,'Cam','X',100,5,'Paris');"
                "INSERT INTO mcp_exposure VALUES(%1,1,3);"
                "INSERT INTO dir_index(path,name,child_count,content,scan_id) VALUES(%1,'n',2,'a b',4);"
                "INSERT INTO user_tags VALUES(%1,'mine');")
                .arg(q);
        if (!IndexRows::exec(s, sql))
            return false;
    }
    return true;
}

// Two separate stores under one temporary home: the tests fill the first, and those that import
// carry its rows to the second through a file in the out folder.
class StoreMaintenance : public ::testing::Test {
protected:
    // Must stay declared before the stores. Members are initialised in declaration order and both
    // stores take their folder from home.root(); destruction runs the other way, so the stores go
    // before the home does.
    TempHome home;
    SQLiteStore a{home.root() + "/A"};
    SQLiteStore b{home.root() + "/B"};
    QString out(const QString& name) const { return home.root() + "/out/" + name; }
    // Opening a file for writing does not create its parent folder, so the folder must exist
    // before a test exports into it.
    void SetUp() override { QDir().mkpath(home.root() + "/out"); }
};

} // namespace

// ---- export and import ----------------------------------------------------------------

TEST_F(StoreMaintenance, WholeExportImportedUnderANewPrefixInEveryTable)
{
    // The first three rows are the prefix itself and what lies below it. The others are near
    // misses: a sibling whose name merely starts with the same text, a folder that differs only in
    // case, and an unrelated folder.
    ASSERT_TRUE(IndexRows::add(a, {{"/Users/a/Pictures", 0, 1, {}, true},
                                   {"/Users/a/Pictures/x", 0, 1, {}, true},
                                   {"/Users/a/Pictures/x/y.jpg", 2048, 1600000000, QString("Images")},
                                   {"/Users/a/PicturesOld/w.jpg"},
                                   {"/Users/a/pictures/v.jpg"},
                                   {"/Users/a/Other/z.txt"}}));
    ASSERT_TRUE(addPerPathRows(a, {"/Users/a/Pictures/x/y.jpg", "/Users/a/Pictures/x", "/Users/a/Other/z.txt",
                                   "/Users/a/PicturesOld/w.jpg"}));
    ASSERT_TRUE(a.exportDatabase(out("whole.sqlite")));
    EXPECT_FALSE(a.exportDatabase(out("whole.sqlite"))); // never written over

    // What b shared itself stays shared, and only that.
    const QString mine = "/Users/b/Imported/mine.txt";
    // This path gets an exposure row but no file row, so it appears below under mcp_exposure and
    // not under file.
    b.setExposure(mine, true);
    EXPECT_EQ(b.importIndex(out("whole.sqlite"), "/Users/b/Imported", "/Users/a/Pictures"), 3);

    struct Expect {
        QString table;
        QStringList paths;
    };
    const QString y = "/Users/b/Imported/x/y.jpg";
    const QString x = "/Users/b/Imported/x";
    // The prefix folder was given no per-path rows, so it appears under file alone. The records of
    // z.txt and w.jpg were exported too but lie outside the prefix, so none of them may arrive.
    // The chunk lists name each path twice, once for each passage.
    const Expect expected[] = {
        {"file", {"/Users/b/Imported", x, y}},
        {"analysis", {x, y}},
        {"embedding", {x, y}},
        {"chunk", {x, x, y, y}},
        {"image_meta", {x, y}},
        {"mcp_exposure", {mine}}, // an imported index shares nothing
        {"dir_index", {x, y}},
        {"user_tags", {}}, // not carried
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.table.toStdString());
        EXPECT_EQ(IndexRows::paths(b, e.table), e.paths);
    }
    // The other columns travel unchanged; access time and archive marks start empty.
    EXPECT_EQ(IndexRows::column(b, QStringLiteral("SELECT name||'|'||grp||'|'||size||'|'||modified||'|'||"
                                                  "IFNULL(accessed,'-')||'|'||IFNULL(glacier_path,'-') "
                                                  "FROM file WHERE path='%1'")
                                       .arg(y)),
              QStringList{"y.jpg|Images|2048|1600000000|-|-"});
    // Only the path column is rebased. The summary is content and still names the old path.
    EXPECT_EQ(IndexRows::column(b, QStringLiteral("SELECT summary||'|'||entities FROM analysis WHERE path='%1'").arg(y)),
              QStringList{"sum of /Users/a/Pictures/x/y.jpg|Tag\nPlace"});
    EXPECT_EQ(IndexRows::column(b, QStringLiteral("SELECT text FROM chunk WHERE path='%1' ORDER BY ord").arg(y)),
              QStringList({"first", "second"}));
    EXPECT_EQ(IndexRows::column(b, QStringLiteral("SELECT place FROM image_meta WHERE path='%1'").arg(y)),
              QStringList{"Paris"});
}

TEST_F(StoreMaintenance, FilteredExportCarriesTheIndexedPathsOfFiveTables)
{
    // The third file gets no per-path rows, so it can show up in the exported file table and
    // nowhere else.
    ASSERT_TRUE(IndexRows::add(a, {{"/Users/a/Pictures/y.jpg"}, {"/Users/a/Pictures/z.jpg"}, {"/Users/a/Other/q"}}));
    ASSERT_TRUE(addPerPathRows(a, {"/Users/a/Pictures/y.jpg", "/Users/a/Pictures/z.jpg"}));

    // No paths: false, and a file already there stays.
    ASSERT_TRUE(writeFile(out("keep.sqlite"), "untouched"));
    EXPECT_FALSE(a.exportFilteredDatabase({}, out("keep.sqlite")));
    QFile keep(out("keep.sqlite"));
    ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
    EXPECT_EQ(keep.readAll(), "untouched");

    // An existing file is replaced; paths that are not indexed are left out.
    const QString f = out("keep.sqlite");
    // The first path is asked for twice but must be written once. z.jpg is indexed but not asked
    // for, so it must be missing from the result.
    ASSERT_TRUE(a.exportFilteredDatabase({"/Users/a/Pictures/y.jpg", "/Users/a/Pictures/y.jpg", "/not/indexed",
                                          "/Users/a/Other/q"},
                                         f));
    // Exposure, folder index and user tag tables are not even created in a filtered export,
    // although the source store has rows in them.
    EXPECT_EQ(SqliteFile::queryColumn(f, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
              QStringList({"analysis", "chunk", "embedding", "file", "image_meta"}));
    EXPECT_EQ(SqliteFile::queryColumn(f, "SELECT path FROM file ORDER BY path"),
              QStringList({"/Users/a/Other/q", "/Users/a/Pictures/y.jpg"}));
    EXPECT_EQ(SqliteFile::queryColumn(f, "SELECT path FROM analysis"), QStringList{"/Users/a/Pictures/y.jpg"});

    // Only the rows under the old prefix are rebased and merged.
    EXPECT_EQ(b.importIndex(f, "/Users/b/In", "/Users/a/Pictures"), 1);
    EXPECT_EQ(IndexRows::paths(b, "file"), QStringList{"/Users/b/In/y.jpg"});
    EXPECT_EQ(IndexRows::paths(b, "chunk"), QStringList({"/Users/b/In/y.jpg", "/Users/b/In/y.jpg"}));
}

TEST_F(StoreMaintenance, FilteredExportReportsAFailedTableCopy)
{
    // The file row could still be copied here; it is the missing chunk table that must turn the
    // whole result into false, so that a partial export does not pass for a complete one.
    ASSERT_TRUE(IndexRows::add(a, {{"/p/y.jpg"}}));
    ASSERT_TRUE(IndexRows::exec(a, "DROP TABLE chunk"));
    EXPECT_FALSE(a.exportFilteredDatabase({"/p/y.jpg"}, out("broken.sqlite")));
    // A destination that cannot be opened at all.
    EXPECT_FALSE(a.exportFilteredDatabase({"/p/y.jpg"}, home.root() + "/no/such/folder/x.sqlite"));
}

TEST_F(StoreMaintenance, ImportKeepsLocalFileRowsAndReplacesTheirRecords)
{
    ASSERT_TRUE(IndexRows::add(a, {{"/old/a.txt", 10}, {"/old/b.txt", 20}}));
    ASSERT_TRUE(addPerPathRows(a, {"/old/a.txt"}));
    ASSERT_TRUE(a.exportFilteredDatabase({"/old/a.txt", "/old/b.txt"}, out("e.sqlite")));

    // This row collides with the rebased a.txt. Its size of 999 against the incoming 10 shows
    // which of the two file rows survived.
    ASSERT_TRUE(IndexRows::add(b, {{"/new/a.txt", 999}}));
    ASSERT_TRUE(IndexRows::exec(b, "INSERT INTO analysis VALUES('/new/a.txt','local','x','Text',1)"));
    // Both prefixes end in a slash here, and the paths must still join with exactly one. The
    // result counts file rows added, so the a.txt already present is not in it although its
    // analysis is replaced.
    EXPECT_EQ(b.importIndex(out("e.sqlite"), "/new/", "/old/"), 1); // only b.txt is new
    EXPECT_EQ(IndexRows::column(b, "SELECT size FROM file ORDER BY path"), QStringList({"999", "20"}));
    EXPECT_EQ(IndexRows::column(b, "SELECT summary FROM analysis"), QStringList{"sum of /old/a.txt"});
}

TEST_F(StoreMaintenance, ImportCountsDecomposedAccentsAsCharacters)
{
    // The old root is 14 characters but 15 bytes in UTF-8, as the combining accent takes two.
    // Cutting the prefix off by bytes would also take the slash and give "/Users/b/Cafem.txt";
    // cutting at 13, the length with a composed accent, would leave the accent at the front of the
    // rest.
    const QString oldRoot = QString("/Users/a/Cafe") + QChar(0x0301); // e + combining acute
    ASSERT_TRUE(IndexRows::add(a, {{oldRoot + "/m.txt"}, {oldRoot + "/d/n.txt"}}));
    ASSERT_TRUE(a.exportFilteredDatabase({oldRoot + "/m.txt", oldRoot + "/d/n.txt"}, out("accent.sqlite")));
    EXPECT_EQ(b.importIndex(out("accent.sqlite"), "/Users/b/Cafe", oldRoot), 2);
    EXPECT_EQ(IndexRows::paths(b, "file"), QStringList({"/Users/b/Cafe/d/n.txt", "/Users/b/Cafe/m.txt"}));
}

TEST_F(StoreMaintenance, ImportReadsOldFilesAndDistrustsOddOnes)
{
    // `files` lists each merged path with its folder flag, and `analyses` the paths expected in
    // the analysis table.
    struct Case {
        const char* label;
        QStringList schema; // statements that make the file; empty: no file at all
        qint64 merged;
        QStringList files;
        QStringList analyses;
    };
    // A source without the is_dir column is still merged, with the flag set to 0. A view in place
    // of the file table stops the import altogether, while a view in place of another table costs
    // only that table's rows.
    const Case cases[] = {
        {"before the folder flag",
         {"CREATE TABLE file(path,name,ext,grp,size,modified,is_package,indexed_at,scan_id)",
          "INSERT INTO file VALUES('/o/a.txt','a.txt','txt',NULL,5,1,0,1,1)"},
         1,
         {"/n/a.txt|0"},
         {}},
        {"file is a view",
         {"CREATE TABLE t(path,name,ext,grp,size,modified,is_package,is_dir,indexed_at,scan_id)",
          "INSERT INTO t VALUES('/o/a.txt','a.txt','txt',NULL,5,1,0,0,1,1)", "CREATE VIEW file AS SELECT * FROM t"},
         0,
         {},
         {}},
        {"a view among the tables is skipped",
         {"CREATE TABLE file(path,name,ext,grp,size,modified,is_package,is_dir,indexed_at,scan_id)",
          "INSERT INTO file VALUES('/o/a.txt','a.txt','txt',NULL,5,1,0,0,1,1)",
          "CREATE VIEW analysis AS SELECT path, 's' summary, '' entities, 'm' method, 1 analyzed_at FROM file"},
         1,
         {"/n/a.txt|0"},
         {}},
        {"not a database", {}, 0, {}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The same store takes every case, so rows merged by the one before must go first; a
        // leftover /n/a.txt would keep the next import from counting its own.
        ASSERT_TRUE(IndexRows::exec(b, "DELETE FROM file; DELETE FROM analysis;"));
        const QString f = out(QStringLiteral("odd%1.sqlite").arg(n++));
        // The file exists and has content, but it lacks the header of an SQLite database, so the
        // import has to fail on reading it and return 0.
        if (c.schema.isEmpty())
            ASSERT_TRUE(writeFile(f, QByteArray(4096, 'x')));
        else
            ASSERT_TRUE(SqliteFile::exec(f, c.schema));
        EXPECT_EQ(b.importIndex(f, "/n", "/o"), c.merged);
        EXPECT_EQ(IndexRows::column(b, "SELECT path||'|'||is_dir FROM file ORDER BY path"), c.files);
        EXPECT_EQ(IndexRows::paths(b, "analysis"), c.analyses);
    }

    // A missing file is not created by trying to import it.
    EXPECT_EQ(b.importIndex(out("missing.sqlite"), "/n", "/o"), 0);
    EXPECT_FALSE(QFileInfo::exists(out("missing.sqlite")));
}

// ---- clean-up -------------------------------------------------------------------------

TEST_F(StoreMaintenance, DeleteUnderKeepsPreservedFoldersAndRefusesUnsafePrefixes)
{
    // Keeper shares its first letters with the preserved folder Keep, Photos2 with the prefix, and
    // photos differs from it only in case. Each would be treated wrongly by a plain text or
    // case-blind comparison.
    const QStringList all = {"/V/Photos", "/V/Photos/Keep", "/V/Photos/Keep/b.jpg", "/V/Photos/a.jpg",
                             "/V/Photos/Keeper/c.jpg", "/V/Photos2/c.jpg", "/V/photos/d.jpg"};
    struct Case {
        QString prefix;
        QStringList keep;
        QStringList left;
    };
    // The prefix folder's own row goes with its contents, while a preserved folder keeps its row
    // and everything below it. A trailing slash makes no difference. An empty prefix, a relative
    // one, or one made only of slashes removes nothing.
    const Case cases[] = {
        {"/V/Photos",
         {"/V/Photos/Keep"},
         {"/V/Photos/Keep", "/V/Photos/Keep/b.jpg", "/V/Photos2/c.jpg", "/V/photos/d.jpg"}},
        {"/V/Photos/", {}, {"/V/Photos2/c.jpg", "/V/photos/d.jpg"}},
        {"", {}, all},
        {"V/Photos", {}, all},
        {"/", {}, all},
        {"//", {}, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix.toStdString());
        // Every case starts from the same full set of rows, so what an earlier case removed cannot
        // affect the next.
        for (const QString& t : QStringList{"file"} + kPathTables)
            ASSERT_TRUE(IndexRows::exec(a, "DELETE FROM " + t));
        std::vector<IndexRows::Row> rows;
        for (const QString& p : all)
            rows.push_back({p});
        ASSERT_TRUE(IndexRows::add(a, rows));
        ASSERT_TRUE(addPerPathRows(a, all));

        a.deleteUnder(c.prefix, c.keep);
        // The file paths are compared as an ordered list, so the expected ones are sorted first.
        // The per-path tables are compared as sets because chunk has two rows for each path.
        QStringList sortedLeft = c.left;
        sortedLeft.sort();
        EXPECT_EQ(IndexRows::paths(a, "file"), sortedLeft);
        for (const QString& t : kPathTables)
            EXPECT_EQ(setOf(IndexRows::paths(a, t)), setOf(sortedLeft)) << t.toStdString();
    }
}

TEST_F(StoreMaintenance, PurgeOrphansKeepsOnlyTheRoots)
{
    const QStringList all = {"/A", "/A/x", "/B/z/w", "/C/x", "/AB/y", "/a/x"};
    std::vector<IndexRows::Row> rows;
    for (const QString& p : all)
        rows.push_back({p});
    ASSERT_TRUE(IndexRows::add(a, rows));
    ASSERT_TRUE(addPerPathRows(a, all));

    // With no usable root, every row would count as an orphan and the index would be emptied. The
    // call must do nothing instead.
    EXPECT_EQ(a.purgeOrphans({"", ""}), 0);
    EXPECT_EQ(IndexRows::paths(a, "file").size(), 6);

    // The empty entry is skipped; taken as a prefix it would match every path and nothing would be
    // purged. /C/x, /AB/y and /a/x go, which makes 3: the result counts file rows, not the records
    // removed with them.
    EXPECT_EQ(a.purgeOrphans({"/A", "", "/B"}), 3);
    const QStringList left = {"/A", "/A/x", "/B/z/w"};
    EXPECT_EQ(IndexRows::paths(a, "file"), left);
    for (const QString& t : kPathTables)
        EXPECT_EQ(setOf(IndexRows::paths(a, t)), setOf(left)) << t.toStdString();
}

TEST_F(StoreMaintenance, PurgesRunAsOneTransaction)
{
    // The per-path rows have to be added before the table is dropped, because the helper inserts
    // into user_tags as well.
    ASSERT_TRUE(IndexRows::add(a, {{"/A/x"}, {"/C/x"}, {"/p/node_modules/x.js"}}));
    ASSERT_TRUE(addPerPathRows(a, {"/C/x", "/p/node_modules/x.js"}));
    // A table the clean-ups reach late is missing: nothing may be half removed.
    ASSERT_TRUE(IndexRows::exec(a, "DROP TABLE user_tags"));
    // /C/x and the node_modules file are both orphans here, so 0 means that the purge was undone,
    // not that it had nothing to do. deleteUnder returns no result at all, so the rows checked at
    // the end are the only evidence for it.
    EXPECT_EQ(a.purgeOrphans({"/A"}), 0);
    EXPECT_EQ(a.purgeBuildArtifacts(), -1); // failed, and says so
    a.deleteUnder("/C");
    EXPECT_EQ(IndexRows::paths(a, "file"), QStringList({"/A/x", "/C/x", "/p/node_modules/x.js"}));
    EXPECT_EQ(IndexRows::paths(a, "analysis"), QStringList({"/C/x", "/p/node_modules/x.js"}));
}

TEST_F(StoreMaintenance, PurgeBuildArtifactsMatchesWholeComponents)
{
    const QStringList gone = {"/p/node_modules/x/index.js", "/p/Pods/a", "/p/a/.build/b/c",
                              "/q/node_modules/y/Pods/z", "/r/bower_components/j/k.js"};
    // The folder's own row stays, since only what lies below it counts as an artifact. In an SQL
    // LIKE pattern an underscore stands for any character and ASCII case is ignored, so an
    // unescaped LIKE would also take nodeXmodules, bowerXcomponents, Node_Modules and pods.
    const QStringList kept = {"/p/node_modules",   "/p/node_modules_old/x", "/p/nodeXmodules/x",
                              "/p/Node_Modules/x", "/p/pods/a",             "/p/bowerXcomponents/j",
                              "/p/my.build/x"};
    std::vector<IndexRows::Row> rows;
    for (const QString& p : gone + kept)
        rows.push_back({p});
    ASSERT_TRUE(IndexRows::add(a, rows));
    ASSERT_TRUE(addPerPathRows(a, gone + kept));

    // All five go, and /q/node_modules/y/Pods/z matches two of the folder names but adds one to
    // the count.
    EXPECT_EQ(a.purgeBuildArtifacts(), gone.size()); // a row under two such folders counts once
    QStringList left = kept;
    left.sort();
    EXPECT_EQ(IndexRows::paths(a, "file"), left);
    for (const QString& t : kPathTables)
        EXPECT_EQ(setOf(IndexRows::paths(a, t)), setOf(left)) << t.toStdString();
}

TEST_F(StoreMaintenance, DeleteByPathsRemovesExactPathsOnly)
{
    const QStringList all = {"/V/Photos", "/V/Photos/a.jpg", "/V/Photos/b.jpg"};
    std::vector<IndexRows::Row> rows;
    for (const QString& p : all)
        rows.push_back({p});
    ASSERT_TRUE(IndexRows::add(a, rows));
    ASSERT_TRUE(addPerPathRows(a, all));

    // An empty list removes nothing. In the next call the folder is named but a.jpg inside it is
    // not, so a.jpg must stay: a path here stands for its own row, not for a subtree.
    a.deleteByPaths({});
    a.deleteByPaths({"/V/Photos", "/V/Photos/b.jpg"});
    for (const char* t : {"file", "analysis", "embedding", "image_meta", "mcp_exposure"})
        EXPECT_EQ(IndexRows::paths(a, t), QStringList{"/V/Photos/a.jpg"}) << t;
    EXPECT_EQ(IndexRows::paths(a, "chunk"), QStringList({"/V/Photos/a.jpg", "/V/Photos/a.jpg"}));
    EXPECT_EQ(IndexRows::paths(a, "user_tags"), all); // not among its tables
}

TEST_F(StoreMaintenance, RetagMovesExtensionsInAnyCase)
{
    // The extensions differ in case, and one file starts with a group, so the cases can show a
    // group being set, kept and cleared.
    ASSERT_TRUE(IndexRows::add(a, {{"/x/a.jpg"}, {"/x/b.JPG"}, {"/x/c.ok"}, {"/x/d.png", 1, 1, QString("Images")}}));
    struct Case {
        QStringList exts;
        std::optional<QString> group;
        qint64 changed;
        QStringList groups; // by path
    };
    // The cases build on each other, with no reset between them. In the first, JPG matches a.jpg
    // and b.JPG, and "o'k" loses its quote and matches c.ok, which makes 3. No group clears the
    // column, shown as "-". An entry that is empty, or becomes so without its quote, matches
    // nothing, as does the one holding SQL text.
    const Case cases[] = {
        {{"JPG", "o'k"}, QString("Images"), 3, {"Images", "Images", "Images", "Images"}},
        {{"png"}, std::nullopt, 1, {"Images", "Images", "Images", "-"}},
        {{"", "'"}, QString("X"), 0, {"Images", "Images", "Images", "-"}},
        {{"a'); DROP TABLE file; --"}, QString("X"), 0, {"Images", "Images", "Images", "-"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a.retag(c.exts, c.group), c.changed);
        EXPECT_EQ(IndexRows::column(a, "SELECT IFNULL(grp,'-') FROM file ORDER BY path"), c.groups);
    }
}

TEST_F(StoreMaintenance, ImportedRowsReachTheNameIndexAndLaterWritesStillWork)
{
    ASSERT_TRUE(IndexRows::add(a, {{"/old/holiday.jpg"}}));
    ASSERT_TRUE(a.exportFilteredDatabase({"/old/holiday.jpg"}, out("fts.sqlite")));
    // The triggers must be in place before the import, as they are what carries the new file row
    // into the name index.
    ASSERT_TRUE(b.installFTSTriggers());
    ASSERT_EQ(b.importIndex(out("fts.sqlite"), "/new", "/old"), 1);
    // This asks the name index itself rather than the file table, so it is 1 only if the import
    // reached the index, and 0 later only if the delete did too.
    const QString match = "SELECT COUNT(*) FROM file_fts WHERE file_fts MATCH 'holiday'";
    EXPECT_EQ(IndexRows::column(b, match), QStringList{"1"});
    // The write connection trusts its own schema again: the triggers still run.
    b.deleteUnder("/new");
    EXPECT_TRUE(IndexRows::paths(b, "file").isEmpty());
    EXPECT_EQ(IndexRows::column(b, match), QStringList{"0"});
}
