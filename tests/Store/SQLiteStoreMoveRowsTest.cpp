// An item the application moved or renamed takes its rows along: found by
// name, by content and in its collections where it now is, with what was
// learnt of it, and no longer shared; outside the library's folders its rows
// go; places that cannot be a move change nothing.
#include "tests/Store/StoreFixture.h"

#include "Model/Models/TypeGroups.h"

namespace {

// The rows that describe an item, one per table, as enrichment and the user leave them.
QStringList rowsFor(const QString& path)
{
    // Turns the path into an SQL literal, doubling each apostrophe so that it can't end the
    // literal early: /a/it's becomes '/a/it''s'.
    const QString p = "'" + QString(path).replace("'", "''") + "'";
    return {
        "INSERT INTO analysis(path, summary, entities, method, analyzed_at) VALUES(" + p + ", 'sum', '', 'text', 1)",
        "INSERT INTO embedding(path, dim, vec) VALUES(" + p + ", 1, x'00000000')",
        "INSERT INTO chunk(path, ord, start, text, dim, vec) VALUES(" + p + ", 0, 0, 'quarterly figures', 0, NULL)",
        "INSERT INTO content_text(path, body) VALUES(" + p + ", 'quarterly figures')",
        "INSERT INTO image_meta(path, make) VALUES(" + p + ", 'Canon')",
        "INSERT INTO user_tags(path, tag) VALUES(" + p + ", 'keep')",
        "INSERT INTO content_digest(path, size, mtime_ns, sha256) VALUES(" + p + ", 10, 1, 'ab')",
        "INSERT INTO backlog_settled(stage, path, modified) VALUES('summary', " + p + ", 1)",
        "INSERT INTO mcp_exposure(path, allow_content, created_at) VALUES(" + p + ", 1, 1)",
    };
}

// The tables whose rows must follow an item to its new place. rowsFor() puts one row per path in
// each of them, so a count of 1 there means kept and not doubled. It also fills mcp_exposure,
// which is left out here because a move drops that row.
const char* const kDescribing[] = {"analysis",  "embedding",    "chunk",          "content_text",
                                   "image_meta", "user_tags",   "content_digest", "backlog_settled"};

class MoveRowsTest : public NewLibraryTest {
protected:
    void SetUp() override
    {
        NewLibraryTest::SetUp();
        fill();
    }

    // A library under /lib with a file's every kind of row, afresh.
    void fill()
    {
        // Emptied first because a test may call fill() again after a move, when rows lie at other
        // places and the collection 'c1' already exists. The items go before the collection they
        // belong to.
        for (const char* t : {"file", "dir_index", "analysis", "embedding", "chunk", "content_text", "image_meta",
                              "user_tags", "content_digest", "backlog_settled", "mcp_exposure", "mcp_shared_folder",
                              "file_collection_item", "file_collection"})
            exec(QString("DELETE FROM %1").arg(t));
        // /lib/docs2 starts with the same letters as /lib/docs but isn't below it, so a move that
        // compared bare prefixes would wrongly take beside.txt along. /lib/archive is a folder to
        // move into.
        scan({"/lib"}, {folderEntry("/lib/docs"), entry("/lib/docs/report.txt", 10, 1000, TypeGroups::group("txt")),
                        folderEntry("/lib/docs/old"), entry("/lib/docs/old/notes.md"),
                        entry("/lib/docs2/beside.txt"), folderEntry("/lib/archive")});
        // The name is the path's last part: /lib/docs/old is stored as 'old'.
        for (const char* folder : {"/lib/docs", "/lib/docs/old", "/lib/docs2"})
            exec(QString("INSERT INTO dir_index(path, name, child_count) VALUES('%1', '%2', 1)")
                     .arg(folder, QString(folder).section('/', -1)));
        for (const QString& path : {"/lib/docs/report.txt", "/lib/docs/old/notes.md", "/lib/docs2/beside.txt"})
            for (const QString& sql : rowsFor(path))
                exec(sql);
        // Shared in both ways: as a shared folder, and by an exposure row of its own beside those
        // of the three files.
        exec("INSERT INTO mcp_shared_folder(path, created_at) VALUES('/lib/docs', 1)");
        exec("INSERT INTO mcp_exposure(path, allow_content, created_at) VALUES('/lib/docs', 1, 1)");
        exec("INSERT INTO file_collection(id, name, created_at, updated_at) VALUES('c1', 'Trip', 1, 1)");
        // The added_at of 1 identifies this item when another one of the same collection already
        // stands at the new place.
        exec("INSERT INTO file_collection_item(collection_id, path, snapshot_name, added_at) "
             "VALUES('c1', '/lib/docs/report.txt', 'report.txt', 1)");
    }

    // Every table's paths, table by table, for what a move must leave alone.
    QStringList everyPath()
    {
        // One line per table, its paths sorted, so two snapshots compare equal whatever order the
        // rows are stored in. Only paths are compared, not the other columns.
        QStringList out;
        for (const char* t : kDescribing)
            out << QString(t) + ": " + column(QString("SELECT path FROM %1 ORDER BY path").arg(t)).join(", ");
        for (const char* t : {"file", "dir_index", "mcp_exposure", "mcp_shared_folder", "file_collection_item"})
            out << QString(t) + ": " + column(QString("SELECT path FROM %1 ORDER BY path").arg(t)).join(", ");
        return out;
    }

    QStringList byName(const QString& fragment)
    {
        return pathsOf(store->searchFTS({fragment}, std::nullopt, std::nullopt, 100, "file.path"));
    }
    QStringList byContent(const QString& word)
    {
        return pathsOf(store->searchContent({word}, {}, std::nullopt, std::nullopt, 100, "file.path"));
    }
    // The table's rows at exactly `path`.
    qint64 at(const char* table, const QString& path)
    {
        // The path goes between the quotes as it is, so it must hold no apostrophe.
        return count(QString("SELECT COUNT(*) FROM %1 WHERE path = '%2'").arg(table, path));
    }
};

} // namespace

TEST_F(MoveRowsTest, AMovedOrRenamedFileTakesWhatWasKeptOfItAndLeavesItsShare)
{
    struct Case {
        const char* name;
        QString to;
        QString nameAfter, extAfter;
    };
    // The name keeps its case while the extension is lowered: report.PNG gives "png". The dot that
    // opens a hidden name starts no extension, so .report gives an empty one, as README does.
    const Case cases[] = {
        {"moved to another folder", "/lib/archive/report.txt", "report.txt", "txt"},
        {"renamed to another kind", "/lib/docs/report.PNG", "report.PNG", "png"},
        {"renamed without an extension", "/lib/docs/README", "README", ""},
        {"renamed to a hidden name", "/lib/docs/.report", ".report", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill();
        const QString from = "/lib/docs/report.txt";
        // Read before the move, while the old path still finds the row; the same id afterwards
        // shows that the row was changed in place.
        const qint64 id = count("SELECT id FROM file WHERE path = '" + from + "'");

        ASSERT_TRUE(store->moveRows(from, c.to, {"/lib"}));

        // The same row, at its new place under its new name.
        EXPECT_EQ(count("SELECT id FROM file WHERE path = '" + c.to + "'"), id);
        // A NULL joined with || would make the whole text NULL, hence COALESCE; a file without a
        // group ends in an empty part on both sides.
        EXPECT_EQ(text("SELECT name || '|' || ext || '|' || COALESCE(grp, '') FROM file WHERE id = " + QString::number(id)),
                  c.nameAfter + "|" + c.extAfter + "|" + TypeGroups::group(c.extAfter).value_or(QString()));
        for (const char* t : kDescribing) {
            EXPECT_EQ(at(t, from), 0) << t;
            EXPECT_EQ(at(t, c.to), 1) << t;
        }
        EXPECT_EQ(text("SELECT path FROM file_collection_item WHERE collection_id = 'c1'"), c.to);
        // Found where it is, by its new name, not by the old one's.
        EXPECT_EQ(byName(c.nameAfter), QStringList{c.to});
        // Moving to another folder keeps the name, so there the old name must still find the file.
        if (c.nameAfter != "report.txt")
            EXPECT_TRUE(byName("report.txt").isEmpty());
        // All three files hold the same words, so the search must return all three, the moved one
        // at its new path. Sorting puts that path where the search's order by file.path has it:
        // /lib/archive/report.txt comes first, for instance.
        QStringList withTheWord{"/lib/docs/old/notes.md", "/lib/docs2/beside.txt", c.to};
        withTheWord.sort();
        EXPECT_EQ(byContent("quarterly"), withTheWord);
        // No longer shared, there or here; what is beside it is untouched.
        EXPECT_EQ(at("mcp_exposure", from) + at("mcp_exposure", c.to), 0);
        EXPECT_EQ(at("mcp_exposure", "/lib/docs2/beside.txt"), 1);
        // With a rank of 1, FTS5 also compares an index with the table its text comes from, so an
        // entry left from the old name or path would make the command fail.
        exec("INSERT INTO file_fts(file_fts, rank) VALUES('integrity-check', 1)");
        exec("INSERT INTO content_fts(content_fts, rank) VALUES('integrity-check', 1)");
    }
}

TEST_F(MoveRowsTest, AMovedFolderTakesEverythingBelowItButNotANeighbourWithTheSameStart)
{
    // The folder is moved and renamed at once, so only the leading part of each path below it
    // changes: /lib/docs/old/notes.md becomes /lib/archive/papers/old/notes.md.
    ASSERT_TRUE(store->moveRows("/lib/docs", "/lib/archive/papers", {"/lib"}));

    // Six paths, as many as fill() scanned: nothing is lost, doubled or left behind.
    EXPECT_EQ(paths(), (QStringList{"/lib/archive", "/lib/archive/papers", "/lib/archive/papers/old",
                                    "/lib/archive/papers/old/notes.md", "/lib/archive/papers/report.txt",
                                    "/lib/docs2/beside.txt"}));
    // The moved folder takes its name from the new path; what lies below it keeps its own.
    EXPECT_EQ(text("SELECT name FROM file WHERE path = '/lib/archive/papers'"), "papers");
    EXPECT_EQ(text("SELECT name FROM file WHERE path = '/lib/archive/papers/old/notes.md'"), "notes.md");
    // The slash before the % keeps /lib/docs2 out of the match, and the folder's own row is asked
    // for separately.
    EXPECT_TRUE(column("SELECT path FROM dir_index WHERE path LIKE '/lib/docs/%' OR path = '/lib/docs'").isEmpty());
    EXPECT_FALSE(column("SELECT path FROM dir_index WHERE path LIKE '/lib/archive/papers%'").isEmpty());
    for (const char* t : kDescribing) {
        EXPECT_EQ(at(t, "/lib/archive/papers/report.txt"), 1) << t;
        EXPECT_EQ(at(t, "/lib/archive/papers/old/notes.md"), 1) << t;
        EXPECT_EQ(at(t, "/lib/docs2/beside.txt"), 1) << t;
    }
    // The folder's share and its files' go; the neighbour keeps its own.
    EXPECT_EQ(column("SELECT path FROM mcp_exposure ORDER BY path"), QStringList{"/lib/docs2/beside.txt"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM mcp_shared_folder"), 0);
    EXPECT_EQ(byName("notes"), QStringList{"/lib/archive/papers/old/notes.md"});
}

TEST_F(MoveRowsTest, RowsAtTheNewPlaceGiveWayAndACollectionKeepsOneItemOfThePath)
{
    // What an earlier file at the new place left: its rows, and its item in the collection.
    add({entry("/lib/archive/report.txt", 99)});
    // Now both places have a row in each describing table, and the move must clear those at the
    // target to end with one.
    for (const QString& sql : rowsFor("/lib/archive/report.txt"))
        exec(sql);
    exec("INSERT INTO file_collection_item(collection_id, path, snapshot_name, added_at) "
         "VALUES('c1', '/lib/archive/report.txt', 'report.txt', 2)");

    ASSERT_TRUE(store->moveRows("/lib/docs/report.txt", "/lib/archive/report.txt", {"/lib"}));

    EXPECT_EQ(count("SELECT COUNT(*) FROM file WHERE path = '/lib/archive/report.txt'"), 1);
    // Size 10 belongs to the moved file and 99 to the one that was there, so this tells which row
    // survived.
    EXPECT_EQ(count("SELECT size FROM file WHERE path = '/lib/archive/report.txt'"), 10);
    for (const char* t : kDescribing)
        EXPECT_EQ(at(t, "/lib/archive/report.txt"), 1) << t;
    // Of the two items the moved one stays, with its added_at of 1; the one with 2 goes.
    EXPECT_EQ(text("SELECT path || '|' || added_at FROM file_collection_item"), "/lib/archive/report.txt|1");
    exec("INSERT INTO file_fts(file_fts, rank) VALUES('integrity-check', 1)");
    exec("INSERT INTO content_fts(content_fts, rank) VALUES('integrity-check', 1)");
}

TEST_F(MoveRowsTest, OutOfTheLibrarysFoldersTheRowsGoAndPlacesThatAreNoMoveChangeNothing)
{
    // The target lies under neither /lib nor /more, so the rows are deleted rather than moved, and
    // the call still reports success.
    ASSERT_TRUE(store->moveRows("/lib/docs/old", "/elsewhere/old", {"/lib", "/more"}));
    for (const QString& gone : {"/lib/docs/old", "/lib/docs/old/notes.md", "/elsewhere/old", "/elsewhere/old/notes.md"})
        EXPECT_EQ(at("file", gone), 0) << gone.toStdString();
    // Matches notes.md below the old place and below the new one alike.
    for (const char* t : kDescribing)
        EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1 WHERE path LIKE '%/old/%'").arg(t)), 0) << t;
    EXPECT_EQ(at("file", "/lib/docs/report.txt"), 1);

    // Taken after the move above, so the refused calls are measured against what it left.
    const QStringList before = everyPath();
    struct Refused {
        const char* name;
        QString from, to;
    };
    // The last target differs from its source only by a trailing slash and still counts as the
    // same place. /lib/docs/inner would put a folder below itself, and /lib/docs is the folder
    // that holds report.txt.
    const Refused refused[] = {
        {"relative", "lib/docs", "/lib/archive/docs"},
        {"to a relative place", "/lib/docs", "archive/docs"},
        {"the root", "/", "/lib/archive/root"},
        {"into itself", "/lib/docs", "/lib/docs/inner"},
        {"onto a folder it is in", "/lib/docs/report.txt", "/lib/docs"},
        {"onto itself", "/lib/docs/report.txt", "/lib/docs/report.txt/"},
    };
    // No fill() between the cases: as each must change nothing, one snapshot serves them all.
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(store->moveRows(r.from, r.to, {"/lib"}));
        EXPECT_EQ(everyPath(), before);
    }
}
