// MCPStore: the helper's read-only queries over a real index file, the file
// objects they return, the sensitive-path test and the audit connection.
#include "mcp-server/MCPStore.h"
#include "tests/mcp-server/McpFixture.h"
#include "tests/support/SqliteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>

#include <bit>

namespace {
QStringList paths(const QJsonArray& files) { return fieldOf(files, "path"); }
} // namespace

TEST(MCPStore, OpensOnlyAnExistingIndexAndNeverCreatesOne)
{
    TempHome home;
    EXPECT_EQ(MCPStore::init(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(MCPStore::databasePath()));

    IndexFixture index(home);
    EXPECT_EQ(MCPStore::databasePath(), index.dbPath());
    auto store = MCPStore::init();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->audit("list", "offset 0", "ok", "ok"));
    EXPECT_EQ(index.auditRows(), QStringList{"list|offset 0|ok|ok"});

    // The file removed under a running helper is not brought back empty by an audit.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(index.dbPath() + suffix);
    store->audit("list", "offset 0", "ok", "ok");
    EXPECT_FALSE(QFileInfo::exists(index.dbPath()));
}

TEST(MCPStore, ListingsAreAllowListedClampedAndOrdered)
{
    TempHome home;
    IndexFixture index(home);
    index.run("BEGIN");
    for (int i = 0; i < 1005; ++i) {
        const QString p = QStringLiteral("/lib/f%1.txt").arg(i, 4, 10, QLatin1Char('0'));
        index.file(p);
        index.nominate(p);
    }
    index.file("/lib/not-nominated.txt");
    index.nominate("/zz/.ssh/config"); // sorts last
    index.file("/zz/.ssh/config");
    index.run("COMMIT");
    auto store = MCPStore::init();

    EXPECT_EQ(store->listFiles(0, 0).size(), 1);
    EXPECT_EQ(store->listFiles(0, 5000).size(), 1000);
    EXPECT_EQ(paths(store->listFiles(-3, 2)), (QStringList{"/lib/f0000.txt", "/lib/f0001.txt"}));
    EXPECT_EQ(paths(store->listFiles(1004, 10)), QStringList{"/lib/f1004.txt"});
    EXPECT_FALSE(paths(store->listFiles(0, 1000)).contains("/lib/not-nominated.txt"));
    EXPECT_TRUE(store->listFiles(1005, 10).isEmpty()); // the sensitive row is left out
    EXPECT_EQ(store->listedFileCount(), 1005);
}

// Sensitive rows (by name, or by a link to or into ~/.ssh) are left out before the
// limit: every page is full, paging by count repeats and skips nothing, and
// the count agrees with the pages.
TEST(MCPStore, PagesAreFullAndTheirCountAgrees)
{
    TempHome home;
    IndexFixture index(home);
    const QString base = home.home() + "/d";
    ASSERT_TRUE(writeFile(home.home() + "/.ssh/id_rsa", "KEY"));
    QDir().mkpath(base);
    QStringList listed;
    for (int i = 0; i < 20; ++i) {
        const QString plain = base + QStringLiteral("/f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        index.file(plain, QString(), 1, i);
        index.nominate(plain);
        listed << plain;
        // Sorts next to the file above, and is newer than every plain file.
        const QString secret = i % 2 ? base + QStringLiteral("/f%1/.aws/credentials").arg(i, 2, 10, QLatin1Char('0'))
                                     : base + QStringLiteral("/f%1-key.txt").arg(i, 2, 10, QLatin1Char('0'));
        if (i % 2 == 0)
            ASSERT_TRUE(QFile::link(home.home() + "/.ssh/id_rsa", secret));
        index.file(secret, QString(), 1, 1000 + i);
        index.nominate(secret);
    }
    // A row below a folder that is a link into ~/.ssh.
    ASSERT_TRUE(QFile::link(home.home() + "/.ssh", base + "/f05-keys"));
    index.file(base + "/f05-keys/id_rsa", QString(), 1, 2000);
    index.nominate(base + "/f05-keys/id_rsa");
    std::sort(listed.begin(), listed.end());
    auto store = MCPStore::init();

    QStringList paged;
    for (qint64 offset = 0;; offset += 3) {
        const QStringList page = paths(store->listFiles(offset, 3));
        if (page.isEmpty())
            break;
        EXPECT_EQ(page.size(), std::min<qsizetype>(3, listed.size() - offset)) << "offset " << offset;
        paged << page;
    }
    EXPECT_EQ(paged, listed);
    EXPECT_EQ(store->listedFileCount(), listed.size());
    EXPECT_EQ(paths(store->searchFiles("f", 2)), (QStringList{base + "/f19.txt", base + "/f18.txt"}));
    EXPECT_EQ(paths(store->packageMembers(base, 2)), listed.mid(0, 2));
}

TEST(MCPStore, NameSearchEscapesPatternsAndFoldsOnlyAsciiCase)
{
    TempHome home;
    IndexFixture index(home);
    const QStringList files = {"/d/report 50%.txt", "/d/report 50.txt", "/d/a_b.txt", "/d/axb.txt",
                               "/d/back\\slash.txt", "/d/README.md", "/d/Été.txt", "/d/été notes.txt",
                               "/d/quote \"q\".txt"};
    qint64 t = 1000;
    for (const QString& f : files) {
        index.file(f, QString(), 1, t++);
        index.nominate(f);
    }
    index.file("/d/hidden readme.txt");
    auto store = MCPStore::init();

    struct Case {
        QString query;
        QStringList expected; // newest first
    };
    const std::vector<Case> cases = {
        {"50%", {"/d/report 50%.txt"}},
        {"a_b", {"/d/a_b.txt"}},
        {"\\", {"/d/back\\slash.txt"}},
        {"readme", {"/d/README.md"}},
        {"été", {"/d/été notes.txt"}},
        {"report", {"/d/report 50.txt", "/d/report 50%.txt"}},
        {"e \"q", {"/d/quote \"q\".txt"}},
        {"\"", {"/d/quote \"q\".txt"}},
        {"%", {"/d/report 50%.txt"}},
        {"_", {"/d/a_b.txt"}},
        {"REPORT", {"/d/report 50.txt", "/d/report 50%.txt"}},
        {"Été", {"/d/Été.txt"}},
        // The index folds É and é alike; LIKE does not, and decides.
        {"ÉTÉ", {}},
        // One and two characters: no trigram, the walk answers.
        {"md", {"/d/README.md"}},
        {"a", {"/d/README.md", "/d/back\\slash.txt", "/d/axb.txt", "/d/a_b.txt"}},
        {"nowhere", {}},
    };
    // The same answers through the name index and, as before the application
    // built it, by walking every listed name.
    for (const bool indexBuilt : {true, false}) {
        SCOPED_TRACE(indexBuilt ? "name index" : "walk");
        if (indexBuilt) {
            // What the application does once its first scan has finished.
            index.run("INSERT INTO file_fts(file_fts) VALUES('rebuild')");
            index.run("INSERT OR REPLACE INTO meta(key,value) VALUES('fts_built','1')");
        } else {
            index.run("DELETE FROM meta WHERE key='fts_built'");
        }
        ASSERT_EQ(SqliteFile::queryText(index.dbPath(), "SELECT COUNT(*) FROM meta WHERE key='fts_built'"),
                  indexBuilt ? "1" : "0");
        auto searcher = MCPStore::init();
        for (const Case& c : cases)
            EXPECT_EQ(paths(searcher->searchFiles(c.query, 50)), c.expected) << c.query.toStdString();
    }
    EXPECT_EQ(store->searchFiles("", 50).size(), files.size());
    EXPECT_EQ(store->searchFiles("", 0).size(), 1);
    EXPECT_EQ(paths(store->searchFiles("", 0)), QStringList{"/d/quote \"q\".txt"});
}

// Whichever plan answers (the name index's candidates for a rare fragment,
// the walk in time order for a frequent or short one, or the walk alone before
// the index is built), only shared files outside sensitive places come back,
// newest first, cut at the limit.
TEST(MCPStore, NameSearchKeepsSharingRulesAndLimitsInEveryPlan)
{
    TempHome home;
    IndexFixture index(home);
    index.run("BEGIN");
    for (int i = 0; i < 12; ++i) {
        const QString p = QStringLiteral("/s/plan %1.txt").arg(i, 2, 10, QLatin1Char('0'));
        index.file(p, QString(), 1, 100 + i);
        index.nominate(p);
    }
    index.file("/s/plan alpha.txt", QString(), 1, 50);
    index.nominate("/s/plan alpha.txt");
    index.file("/s/plan beta.txt", QString(), 1, 500); // not shared
    index.file("/s/.ssh/plan key", QString(), 1, 600); // shared, but in a sensitive place
    index.nominate("/s/.ssh/plan key");
    index.run("COMMIT");

    struct Case {
        QString query;
        qint64 limit;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"alpha", 50, {"/s/plan alpha.txt"}},       // one candidate: the index's plan
        {"plan", 3, {"/s/plan 11.txt", "/s/plan 10.txt", "/s/plan 09.txt"}}, // many: the walk
        {"plan 0", 2, {"/s/plan 09.txt", "/s/plan 08.txt"}},
        {"beta", 50, {}},
        {"key", 50, {}},
        {"n 1", 500, {"/s/plan 11.txt", "/s/plan 10.txt"}},
        {"pl", 1, {"/s/plan 11.txt"}},
    };
    for (const bool indexBuilt : {true, false}) {
        SCOPED_TRACE(indexBuilt ? "name index" : "walk");
        if (indexBuilt) {
            index.run("INSERT INTO file_fts(file_fts) VALUES('rebuild')");
            index.run("INSERT OR REPLACE INTO meta(key,value) VALUES('fts_built','1')");
        } else {
            index.run("DELETE FROM meta WHERE key='fts_built'");
        }
        auto store = MCPStore::init();
        for (const Case& c : cases)
            EXPECT_EQ(paths(store->searchFiles(c.query, c.limit)), c.expected) << c.query.toStdString();
    }
}

TEST(MCPStore, PackageMembersAreEverythingBelowTheFolderCaseSensitively)
{
    TempHome home;
    IndexFixture index(home);
    for (const QString& p : QStringList{"/a/b", "/a/b/c", "/a/b/c/d", "/a/bc", "/a/B/x", "/a/b_/y"}) {
        index.file(p);
        index.nominate(p);
    }
    index.file("/a/b/unshared");
    auto store = MCPStore::init();
    EXPECT_EQ(paths(store->packageMembers("/a/b", 200)), (QStringList{"/a/b/c", "/a/b/c/d"}));
    EXPECT_EQ(paths(store->packageMembers("/a/b/", 200)), (QStringList{"/a/b/c", "/a/b/c/d"}));
    EXPECT_EQ(store->packageMembers("/a/b", 0).size(), 1);
}

TEST(MCPStore, FileObjectsCarryOnlyTheMembersTheirColumnsSupport)
{
    struct Case {
        QStringList row;
        QJsonObject expected;
    };
    const std::vector<Case> cases = {
        {{"/x/a.pdf", "a.pdf", "pdf", "documents", "42", "0"},
         {{"path", "/x/a.pdf"},
          {"name", "a.pdf"},
          {"ext", "pdf"},
          {"type_group", "documents"},
          {"size_bytes", 42},
          {"modified", "1970-01-01T00:00:00Z"}}},
        {{"/x/b", "b", "", "", "", ""}, {{"path", "/x/b"}, {"name", "b"}, {"ext", ""}}},
        {{"/x/c", "c", "", "", "12.5", " 7"}, {{"path", "/x/c"}, {"name", "c"}, {"ext", ""}}},
        {{"/x/d", "d", "", "", "+9", "-1"},
         {{"path", "/x/d"}, {"name", "d"}, {"ext", ""}, {"size_bytes", 9}, {"modified", "1969-12-31T23:59:59Z"}}},
        {{"/x/e", "e", "", "", "99999999999999999999", "1700000000"},
         {{"path", "/x/e"}, {"name", "e"}, {"ext", ""}, {"modified", "2023-11-14T22:13:20Z"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MCPStore::fileDict(c.row), c.expected) << c.row.join(',').toStdString();
}

TEST(MCPStore, MetadataAndSummariesOfNominatedFiles)
{
    TempHome home;
    IndexFixture index(home);
    index.file("/n/plain.txt", QVariant(), QVariant(), QVariant());
    index.nominate("/n/plain.txt");
    index.file("/n/analysed.pdf", "documents", 10, 20);
    index.nominate("/n/analysed.pdf");
    index.analysis("/n/analysed.pdf", "A tax letter.", "", "PDFKit");
    index.file("/n/null-summary.txt");
    index.nominate("/n/null-summary.txt");
    index.analysis("/n/null-summary.txt", QVariant());
    index.file("/n/private.txt");
    index.analysis("/n/private.txt", "secret");
    auto store = MCPStore::init();

    EXPECT_EQ(store->metadata("/n/plain.txt"),
              (QJsonObject{{"path", "/n/plain.txt"},
                           {"name", "plain.txt"},
                           {"ext", "txt"},
                           {"size_bytes", 0},
                           {"modified", "1970-01-01T00:00:00Z"}}));
    EXPECT_EQ(store->listFiles(0, 10).at(2).toObject().contains("size_bytes"), false);
    const auto meta = store->metadata("/n/analysed.pdf");
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->value("summary").toString(), "A tax letter.");
    EXPECT_EQ(meta->value("extraction_method").toString(), "PDFKit");
    EXPECT_FALSE(store->metadata("/n/private.txt"));

    EXPECT_FALSE(store->summary("/n/plain.txt"));            // nominated, never analysed
    EXPECT_EQ(store->summary("/n/null-summary.txt"), "");    // analysed, summary NULL
    EXPECT_FALSE(store->summary("/n/private.txt"));          // not nominated
    EXPECT_EQ(store->librarySummary("/n/private.txt"), "secret");
}

TEST(MCPStore, TagsCountEntityLinesOfNominatedFiles)
{
    TempHome home;
    IndexFixture index(home);
    index.nominate("/t/1");
    index.analysis("/t/1", "", "Alice\nParis\n\n");
    index.nominate("/t/2");
    index.analysis("/t/2", "", "Alice");
    index.analysis("/t/not-shared", "", "Bob\nBob");
    index.nominate("/home/u/.aws/notes");
    index.analysis("/home/u/.aws/notes", "", "AWS Key");
    auto store = MCPStore::init();
    EXPECT_EQ(store->tags(), (QStringList{"Alice", "Paris"}));

    QStringList many;
    for (int i = 0; i < 60; ++i)
        many << QStringLiteral("E%1").arg(i);
    index.nominate("/t/3");
    index.analysis("/t/3", "", many.join('\n'));
    const QStringList tags = store->tags();
    EXPECT_EQ(tags.size(), 50);
    EXPECT_EQ(tags.first(), "Alice");
}

TEST(MCPStore, VectorReadsDecodeLittleEndianFloatsAndSkipEmptyBlobs)
{
    TempHome home;
    IndexFixture index(home);
    QByteArray tenBytes;
    for (const float f : {1.5f, -2.0f}) {
        const quint32 bits = std::bit_cast<quint32>(f);
        for (int i = 0; i < 4; ++i)
            tenBytes.append(char((bits >> (8 * i)) & 0xff));
    }
    tenBytes.append("xy");
    for (const QString& p : QStringList{"/v/ten", "/v/three", "/v/empty", "/v/null", "/v/unshared"})
        index.nominate(p, p != "/v/ten");
    index.run("DELETE FROM mcp_exposure WHERE path = '/v/unshared'");
    index.run("INSERT INTO embedding(path, dim, vec) VALUES('/v/ten', 2, ?)", {tenBytes});
    index.run("INSERT INTO embedding(path, dim, vec) VALUES('/v/three', 0, ?)", {QByteArray("abc")});
    index.run("INSERT INTO embedding(path, dim, vec) VALUES('/v/empty', 0, ?)", {QByteArray("")});
    index.run("INSERT INTO embedding(path, dim, vec) VALUES('/v/null', 0, NULL)");
    index.run("INSERT INTO embedding(path, dim, vec) VALUES('/v/unshared', 2, ?)", {tenBytes});
    index.run("INSERT INTO chunk(path, ord, text, vec) VALUES('/v/ten', 3, 'allowed? no', ?)", {tenBytes});
    index.run("INSERT INTO chunk(path, ord, text, vec) VALUES('/v/three', NULL, NULL, ?)", {tenBytes});
    auto store = MCPStore::init();

    const auto shared = store->allowlistedEmbeddings();
    ASSERT_EQ(shared.size(), 2u);
    for (const auto& r : shared) {
        if (r.path == "/v/ten")
            EXPECT_EQ(r.vect, (std::vector<float>{1.5f, -2.0f}));
        else
            EXPECT_TRUE(r.vect.empty()) << r.path.toStdString();
    }
    EXPECT_EQ(store->libraryEmbeddings().size(), 3u);
    // Passages only of files whose content may be read (/v/ten has content off).
    const auto chunks = store->allowlistedChunks();
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].path, "/v/three");
    EXPECT_EQ(chunks[0].ord, 0);
    EXPECT_EQ(chunks[0].text, "");
}

TEST(MCPStore, BrokenOrOlderIndexesReadAsEmpty)
{
    TempHome home;
    IndexFixture index(home);
    index.file("/o/a.txt");
    index.nominate("/o/a.txt");
    index.run("DROP TABLE analysis");
    index.run("DROP TABLE embedding");
    index.run("DROP TABLE audit_event");
    auto store = MCPStore::init();
    EXPECT_TRUE(store->tags().isEmpty());
    EXPECT_TRUE(store->allowlistedEmbeddings().empty());
    EXPECT_FALSE(store->summary("/o/a.txt"));
    EXPECT_FALSE(store->metadata("/o/a.txt")); // the statement joins analysis
    EXPECT_EQ(store->scalar("SELECT COUNT(*) FROM no_such_table"), 0);
    EXPECT_TRUE(store->rows("SELECT nonsense").empty());
    EXPECT_FALSE(store->audit("read", "/o/a.txt", "ok", "ok")); // no table: nothing written
    EXPECT_EQ(store->listFiles(0, 10).size(), 1);
}
