// User tags and their merge into analyses, the assistants' allow-list,
// drive-archive marks and per-file Glacier records.
#include "Model/Store/SQLiteStore.h"
#include "tests/Store/IndexRows.h"
#include "tests/support/TempHome.h"

#include <QDateTime>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Members are built in the order declared, so the temporary home is in place before the store is
// constructed and outlives it. The tests mix calls on the store with direct SQL through IndexRows,
// which sets up states that the store's own methods would not leave behind.
class StoreTags : public ::testing::Test {
protected:
    TempHome home;
    SQLiteStore store;
    const QString file = QStringLiteral("/home/u/Docs/notes.txt");

    QStringList entities() { return store.analysis(file) ? store.analysis(file)->entities : QStringList{"<none>"}; }
};

} // namespace

TEST_F(StoreTags, AddingTagsTrimsIgnoresExactDuplicatesAndKeepsCase)
{
    struct Case {
        const char* label;
        QStringList added;
        QStringList tags;     // user_tags afterwards
        QStringList entities; // analysis entities afterwards ("<none>": no analysis)
    };
    // Tags are compared exactly and entities without regard to case: "Work" and "work" are two
    // tags but merge into one entity, in the spelling that came first. A blank tag leaves no row
    // and creates no analysis.
    const Case cases[] = {
        {"trimmed", {"  Holiday \n"}, {"Holiday"}, {"Holiday"}},
        {"blank", {"   ", "\n\t"}, {}, {"<none>"}},
        {"exact duplicate", {"Work", "Work"}, {"Work"}, {"Work"}},
        {"other case is another tag", {"Work", "work"}, {"Work", "work"}, {"Work"}},
        {"order of adding", {"b", "a", "C"}, {"b", "a", "C"}, {"b", "a", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one file, so both tables are emptied first; otherwise "Holiday" from the
        // first case would turn up in the next.
        ASSERT_TRUE(IndexRows::exec(store, "DELETE FROM user_tags; DELETE FROM analysis;"));
        for (const QString& t : c.added)
            store.addUserTag(file, t);
        EXPECT_EQ(store.userTags(file), c.tags);
        EXPECT_EQ(entities(), c.entities);
    }
}

TEST_F(StoreTags, TaggingWithoutAnalysisCreatesUserTagAnalysis)
{
    // The entity list lives in the analysis, so tagging a file that has none creates one, with an
    // empty summary and a method that marks where it came from.
    store.addUserTag(file, "Trip");
    const auto a = store.analysis(file);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->summary, "");
    EXPECT_EQ(a->method, "user tag");
    EXPECT_EQ(a->entities, QStringList{"Trip"});
}

TEST_F(StoreTags, TaggingKeepsSummaryAndMethodAndMergesAfterEntities)
{
    store.saveAnalysis(file, "A summary", {"Paris", "trip"}, "Text");
    store.addUserTag(file, "Trip"); // same word as an entity: kept once, first spelling
    // User tags go after the entities already there, so "Beach" ends up last, and the summary and
    // method of the existing analysis are left as they were.
    store.addUserTag(file, "Beach");
    const auto a = store.analysis(file);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->summary, "A summary");
    EXPECT_EQ(a->method, "Text");
    EXPECT_EQ(a->entities, QStringList({"Paris", "trip", "Beach"}));
}

TEST_F(StoreTags, RemovingATagDropsEveryCaseOfItFromTheEntities)
{
    store.saveAnalysis(file, "s", {"Work", "Paris"}, "Text");
    // Written by SQL, these tags are not yet merged into the analysis. "Trip" can therefore reach
    // the entities only through the merge that removeUserTag() makes.
    ASSERT_TRUE(IndexRows::exec(store, QStringLiteral("INSERT INTO user_tags(path,tag) VALUES('%1','work'),('%1','Trip')")
                                           .arg(file)));
    // Deletes the row "work", drops the entity "Work" although its case differs, then merges the
    // remaining tags: {Work, Paris} becomes {Paris, Trip}.
    store.removeUserTag(file, "work");
    EXPECT_EQ(store.userTags(file), QStringList{"Trip"});
    EXPECT_EQ(entities(), QStringList({"Paris", "Trip"}));
    EXPECT_EQ(store.analysis(file)->summary, "s");

    // The tag row itself is matched exactly: "TRIP" leaves the row "Trip" but
    // still drops the entity.
    store.removeUserTag(file, "TRIP");
    EXPECT_EQ(store.userTags(file), QStringList{"Trip"});
    EXPECT_EQ(entities(), QStringList({"Paris", "Trip"})); // merged back from the remaining tag
}

TEST_F(StoreTags, RemovingATagWithoutAnalysisOnlyDeletesTheRow)
{
    ASSERT_TRUE(IndexRows::exec(store, QStringLiteral("INSERT INTO user_tags(path,tag) VALUES('%1','x')").arg(file)));
    // Unlike adding, removing a tag does not create an analysis where there is none.
    store.removeUserTag(file, "x");
    EXPECT_TRUE(store.userTags(file).isEmpty());
    EXPECT_FALSE(store.analysis(file));
}

TEST_F(StoreTags, ExposeUnderSharesTheCaseSensitiveFolderScope)
{
    // The folder names hold characters that are special in a LIKE pattern: an underscore, a
    // percent sign and a backslash. Beside them stand neighbours that a loose match would take in,
    // such as aXb for a_b, A_b through case, and a_bc or xy through a bare prefix.
    ASSERT_TRUE(IndexRows::add(store, {{"/data/a_b", 0, 1, {}, true},
                                       {"/data/a_b/c.txt"},
                                       {"/data/a_b/sub", 0, 1, {}, true},
                                       {"/data/a_b/sub/d.txt"},
                                       {"/data/aXb/c.txt"},
                                       {"/data/A_b/c.txt"},
                                       {"/data/a_bc/e.txt"},
                                       {"/data/x/f"},
                                       {"/data/xy/file"},
                                       {"/data/p%q/f"},
                                       {"/data/pXq/f"},
                                       {"/data/b\\s/f"},
                                       {"/data/b/s/f"}}));
    struct Case {
        QString folder;
        qint64 count;
        QStringList shared;
    };
    // A trailing slash makes no difference to the scope. /data/x has no folder row of its own, so
    // its file is the one path shared.
    const Case cases[] = {
        // The count is of files: the folder rows are shared but not counted.
        {"/data/a_b", 2, {"/data/a_b", "/data/a_b/c.txt", "/data/a_b/sub", "/data/a_b/sub/d.txt"}},
        {"/data/a_b/", 2, {"/data/a_b", "/data/a_b/c.txt", "/data/a_b/sub", "/data/a_b/sub/d.txt"}},
        {"/data/x", 1, {"/data/x/f"}},
        {"/data/p%q", 1, {"/data/p%q/f"}},
        {"/data/b\\s", 1, {"/data/b\\s/f"}},
        {"/data/none", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // Rows shared by the previous case would otherwise still be in the list compared below.
        store.clearExposure();
        EXPECT_EQ(store.exposeUnder(c.folder), c.count);
        EXPECT_EQ(IndexRows::paths(store, "mcp_exposure"), c.shared);
        EXPECT_EQ(IndexRows::column(store, "SELECT DISTINCT allow_content FROM mcp_exposure"),
                  c.shared.isEmpty() ? QStringList{} : QStringList{"1"});
    }
}

TEST_F(StoreTags, ExposeUnderLeavesSensitivePlacesOutAlsoThroughLinks)
{
    const QString h = home.home();
    // These files and links exist on disk because a link's target cannot be told from its path.
    // The rows for .aws and .env have no file behind them and are recognised by path alone.
    ASSERT_TRUE(writeFile(h + "/.ssh/id_rsa", "KEY"));
    ASSERT_TRUE(writeFile(h + "/Docs/a.txt", "a"));
    ASSERT_TRUE(writeFile(h + "/.mozilla/firefox/p1/logins.json", "{}"));
    // QFile::link() takes the target first and the new link second. Docs must exist by now, which
    // writing a.txt has seen to.
    ASSERT_TRUE(QFile::link(h + "/.ssh", h + "/Docs/keys"));
    ASSERT_TRUE(QFile::link(h + "/.ssh/id_rsa", h + "/Docs/notes.txt"));
    ASSERT_TRUE(IndexRows::add(store, {{h + "/Docs", 0, 1, {}, true},
                                       {h + "/Docs/a.txt"},
                                       {h + "/Docs/notes.txt"},      // a link to a private key
                                       {h + "/Docs/keys", 0, 1, {}, true},
                                       {h + "/Docs/keys/id_rsa"},    // under a link into ~/.ssh
                                       {h + "/Docs/.aws/credentials"},
                                       {h + "/Docs/.env"},
                                       {h + "/.ssh", 0, 1, {}, true},
                                       {h + "/.ssh/id_rsa"},
                                       {h + "/.mozilla/firefox/p1/logins.json"}}));
    // Of the rows under Docs, a.txt is the one file left to count. The link notes.txt, the linked
    // folder keys and what lies below it are judged by where they lead.
    EXPECT_EQ(store.exposeUnder(h + "/Docs"), 1);
    EXPECT_EQ(IndexRows::paths(store, "mcp_exposure"), QStringList({h + "/Docs", h + "/Docs/a.txt"}));

    // Sharing a sensitive folder, or the whole home, adds nothing sensitive.
    EXPECT_EQ(store.exposeUnder(h + "/.ssh"), 0);
    EXPECT_EQ(store.exposeUnder(h + "/Docs/keys"), 0);
    // The result is 1 although a.txt was shared before, so it counts the files the call covers and
    // not the rows it adds.
    EXPECT_EQ(store.exposeUnder(h), 1);
    EXPECT_EQ(IndexRows::paths(store, "mcp_exposure"), QStringList({h + "/Docs", h + "/Docs/a.txt"}));
}

TEST_F(StoreTags, ExposureRowsAreReplacedRemovedClearedAndGranted)
{
    ASSERT_TRUE(IndexRows::add(store, {{"/d", 0, 1, {}, true}, {"/d/a"}, {"/d/b"}, {"/dx/a"}}));
    store.setExposure("/d/a", false);
    // A time far in the past makes the renewal visible without waiting for the clock to move on.
    ASSERT_TRUE(IndexRows::exec(store, "UPDATE mcp_exposure SET created_at = 5"));
    store.setExposure("/d/a", false); // replaced: the time is renewed
    EXPECT_GT(IndexRows::column(store, "SELECT created_at FROM mcp_exposure").value(0).toLongLong(), 5);

    EXPECT_EQ(store.exposeUnder("/d"), 2); // a row with content 0 now has 1
    EXPECT_EQ(IndexRows::column(store, "SELECT allow_content FROM mcp_exposure WHERE path='/d/a'"), QStringList{"1"});

    // Unsharing a folder unshares what was shared under it, and nothing beside it.
    store.setExposure("/dx/a", true);
    // Takes away /d, /d/a and /d/b together. /dx/a merely begins with the same letters and must
    // stay.
    store.removeExposure("/d");
    EXPECT_EQ(IndexRows::paths(store, "mcp_exposure"), QStringList({"/dx/a"}));
    store.removeExposure("/dx/a");
    store.removeExposure("");
    EXPECT_TRUE(IndexRows::paths(store, "mcp_exposure").isEmpty());
    store.setExposure("/d/b", true);

    // Ordered by path, /d/a gives 0 and /d/b gives 1: setting one row leaves the flag of its
    // neighbour alone.
    store.setExposure("/d/a", false);
    EXPECT_EQ(IndexRows::column(store, "SELECT allow_content FROM mcp_exposure ORDER BY path"),
              QStringList({"0", "1"}));
    store.clearExposure();
    EXPECT_TRUE(IndexRows::paths(store, "mcp_exposure").isEmpty());
}

// A folder shared with its contents shares what is indexed in it later,
// never what lies in a sensitive place; a folder row written as earlier
// versions wrote it does not grow (a file unshared under it then stays
// unshared), and once one file of a shared folder is unshared, neither does
// that folder.
TEST_F(StoreTags, AFolderSharedWithItsContentsSharesWhatAppearsInItLater)
{
    ASSERT_TRUE(IndexRows::add(store, {{"/d/shared", 0, 1, {}, true},
                                       {"/d/shared/a.txt"},
                                       {"/d/old", 0, 1, {}, true},
                                       {"/d/old/a.txt"},
                                       {"/d/old/unshared.txt"}}));
    EXPECT_EQ(store.exposeUnder("/d/shared"), 1);
    // setExposure() writes just the row it is given, unlike exposeUnder(), so /d/old is shared
    // here without being marked to grow.
    store.setExposure("/d/old", true);
    store.setExposure("/d/old/a.txt", true);
    // Nothing has appeared under /d/shared yet, and /d/old does not grow, so unshared.txt stays
    // out.
    EXPECT_EQ(store.exposeNewUnderSharedFolders(), 0);

    ASSERT_TRUE(IndexRows::add(store, {{"/d/shared/new.txt"},
                                       {"/d/shared/sub", 0, 1, {}, true},
                                       {"/d/shared/sub/deep.txt"},
                                       {"/d/shared/.ssh/id_rsa"},
                                       {"/d/sharedX/beside.txt"},
                                       {"/d/old/new.txt"}}));
    // Here the folder row counts too: new.txt, sub and sub/deep.txt make 3, whereas exposeUnder()
    // counts files alone. The file in .ssh, the neighbour sharedX and the new file in /d/old are
    // left out.
    EXPECT_EQ(store.exposeNewUnderSharedFolders(), 3);
    EXPECT_EQ(IndexRows::paths(store, "mcp_exposure"),
              QStringList({"/d/old", "/d/old/a.txt", "/d/shared", "/d/shared/a.txt", "/d/shared/new.txt",
                           "/d/shared/sub", "/d/shared/sub/deep.txt"}));
    EXPECT_EQ(IndexRows::column(store, "SELECT DISTINCT allow_content FROM mcp_exposure"), QStringList{"1"});
    // A second run finds nothing new, so the call can be repeated freely.
    EXPECT_EQ(store.exposeNewUnderSharedFolders(), 0);

    store.removeExposureRow("/d/shared/new.txt");
    // Removing the file's own row is not enough: while /d/shared keeps its row, the next run would
    // share new.txt again. This call drops the folder's row and leaves the other rows below it,
    // such as a.txt and sub.
    store.removeExposureAbove("/d/shared/new.txt");
    ASSERT_TRUE(IndexRows::add(store, {{"/d/shared/later.txt"}}));
    EXPECT_EQ(store.exposeNewUnderSharedFolders(), 0);
    EXPECT_EQ(IndexRows::paths(store, "mcp_exposure"),
              QStringList({"/d/old", "/d/old/a.txt", "/d/shared/a.txt", "/d/shared/sub", "/d/shared/sub/deep.txt"}));
}

TEST_F(StoreTags, ArchiveMarks)
{
    ASSERT_TRUE(IndexRows::add(store, {{"/V/Pics/a.jpg"}, {"/V/Pics/b.jpg"}, {"/V/pics/c.jpg"}, {"/V/Other/d"}}));
    for (const QString p : {"/V/Pics/a.jpg", "/V/Pics/b.jpg", "/V/pics/c.jpg", "/V/Other/d"})
        store.markArchived(p, "/V/.glacier/unit1.zip", QFileInfo(p).fileName());
    // The mark is kept in columns of the file's own row, so a path without a row has nowhere to
    // hold one and no row is created for it.
    store.markArchived("/not/indexed", "/x.zip", "e"); // changes nothing

    const auto info = store.archivedInfo("/V/Pics/a.jpg");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->archivePath, "/V/.glacier/unit1.zip");
    EXPECT_EQ(info->entry, "a.jpg");
    EXPECT_FALSE(store.archivedInfo("/not/indexed"));

    QStringList under = store.archivedPaths(QString("/V/Pics"));
    // Sorted here so that the test does not depend on the order in which paths are returned.
    under.sort();
    EXPECT_EQ(under, QStringList({"/V/Pics/a.jpg", "/V/Pics/b.jpg"}));
    // Without a scope the whole library is listed, including /V/pics/c.jpg, which the
    // case-sensitive scope above left out.
    EXPECT_EQ(store.archivedPaths().size(), 4);

    store.clearArchived("/V/Pics/a.jpg");
    EXPECT_FALSE(store.archivedInfo("/V/Pics/a.jpg"));
    // Clearing works per file: b.jpg keeps its mark although it names the same archive.
    EXPECT_EQ(store.archivedPaths(QString("/V/Pics")), QStringList{"/V/Pics/b.jpg"});

    // Both columns are needed.
    ASSERT_TRUE(IndexRows::exec(store, "UPDATE file SET glacier_entry=NULL WHERE path='/V/Pics/b.jpg'"));
    EXPECT_FALSE(store.archivedInfo("/V/Pics/b.jpg"));
}

TEST_F(StoreTags, ArchiveMarksOfAWholeArchiveAtOnce)
{
    ASSERT_TRUE(IndexRows::add(store, {{"/V/Docs/a.txt"}, {"/V/Docs/sub/b.txt"}, {"/V/Docs/c.txt"}}));
    // One archive with pairs of file path and entry name. The pair for an unindexed path is passed
    // over and does not keep the others from being marked.
    store.markArchived("/V/Vesperin Glacier/Docs.tar.zst",
                       {{"/V/Docs/a.txt", "Docs/a.txt"}, {"/V/Docs/sub/b.txt", "Docs/sub/b.txt"},
                        {"/not/indexed", "Docs/x"}});
    store.markArchived("/V/other.tar.zst", {}); // nothing to mark

    const auto a = store.archivedInfo("/V/Docs/a.txt");
    const auto b = store.archivedInfo("/V/Docs/sub/b.txt");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->archivePath, "/V/Vesperin Glacier/Docs.tar.zst");
    EXPECT_EQ(a->entry, "Docs/a.txt");
    EXPECT_EQ(b->entry, "Docs/sub/b.txt");
    EXPECT_FALSE(store.archivedInfo("/V/Docs/c.txt")) << "a file not named keeps no mark";
    EXPECT_FALSE(store.archivedInfo("/not/indexed"));
    QStringList all = store.archivedPaths();
    all.sort();
    EXPECT_EQ(all, QStringList({"/V/Docs/a.txt", "/V/Docs/sub/b.txt"}));

    // Several archives in one go: each file gets its own archive's mark.
    ASSERT_TRUE(IndexRows::add(store, {{"/V/Pics/p.jpg"}, {"/V/Notes/n.txt"}}));
    // Naming the type selects the overload for several archives. An archive with no files in the
    // middle must not stop the ones after it.
    store.markArchived(SQLiteStore::ArchiveMarks{{"/V/G/Pics.tar.zst", {{"/V/Pics/p.jpg", "Pics/p.jpg"}}},
                                                 {"/V/G/Empty.tar.zst", {}},
                                                 {"/V/G/Notes.tar.zst", {{"/V/Notes/n.txt", "Notes/n.txt"}}}});
    const auto p = store.archivedInfo("/V/Pics/p.jpg");
    const auto n = store.archivedInfo("/V/Notes/n.txt");
    ASSERT_TRUE(p && n);
    EXPECT_EQ(p->archivePath, "/V/G/Pics.tar.zst");
    EXPECT_EQ(p->entry, "Pics/p.jpg");
    EXPECT_EQ(n->archivePath, "/V/G/Notes.tar.zst");
    EXPECT_EQ(n->entry, "Notes/n.txt");
    // Two marks from the first archive and two from this call; the earlier ones are kept.
    EXPECT_EQ(store.archivedPaths().size(), 4);
}

TEST_F(StoreTags, GlacierRecordsNewestFirst)
{
    store.addGlacier("/a/one.csv", "/g/one.csv.zst", "Zstd", "one", "csv", 100, 10);
    store.addGlacier("/a/two.txt", "/g/two.zip", "Zip", "two", "txt", 200, 50);
    store.addGlacier("/a/three.csv", "/g/three.parquet", "Parquet · ZSTD", "three", "csv", 300, 30);
    // Same second: the most recently added comes first.
    QList<GlacierItem> items = store.glacierItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].origPath, "/a/three.csv");
    EXPECT_EQ(items[0].codec, "Parquet · ZSTD");
    EXPECT_EQ(items[0].origSize, 300);
    EXPECT_EQ(items[0].compSize, 30);
    // The time is set by the store when the record is added, so a few seconds of leeway are
    // allowed.
    EXPECT_NEAR(items[0].archivedAt, double(QDateTime::currentSecsSinceEpoch()), 5);
    EXPECT_EQ(items[2].origPath, "/a/one.csv");

    // Across seconds the time decides, not the order of adding.
    ASSERT_TRUE(IndexRows::exec(store, "UPDATE glacier SET archived_at = archived_at + 60 WHERE name='one'"));
    items = store.glacierItems();
    EXPECT_EQ(items[0].name, "one");

    // Records are removed by id, here that of "one"; the other two keep their order.
    store.removeGlacier(items[0].id);
    items = store.glacierItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, "three");
    EXPECT_EQ(items[1].name, "two");
}
