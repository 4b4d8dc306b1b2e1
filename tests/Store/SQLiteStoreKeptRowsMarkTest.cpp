// The rows the store keeps for its searches (names, analyses, vectors) stay
// kept through commits that touch none of their tables, and every write to
// their own tables shows in the next answers: by any connection, and by the
// scan writer, which runs without triggers.
#include "tests/Store/StoreFixture.h"

#include <QElapsedTimer>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>

namespace {

const QString kOrder = QStringLiteral("file.modified DESC, file.rowid DESC");

class KeptRowsMarkTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(store->installFTSTriggers());
        ASSERT_TRUE(store->markFTSBuilt());
        add({entry("/k/alpha report.txt", 1, 100), entry("/k/beta report.txt", 2, 200),
             entry("/k/gamma notes.txt", 3, 300)});
        store->saveAnalysis("/k/alpha report.txt", "about zebras", {}, "Text");
        store->saveAnalysis("/k/beta report.txt", "about lions", {}, "Text");
        store->saveEmbedding("/k/alpha report.txt", {1, 0, 0, 0});
        store->saveEmbedding("/k/beta report.txt", {0, 1, 0, 0});
        store->refreshKeptRows();
        ASSERT_EQ(sqlite3_open(store->dbPath().toUtf8().constData(), &other), SQLITE_OK);
        sqlite3_busy_timeout(other, 5000);
    }
    void TearDown() override { sqlite3_close(other); }

    // Runs `sql` on the test's own connection, as another process writes.
    void write(const char* sql, bool triggers = true)
    {
        sqlite3_db_config(other, SQLITE_DBCONFIG_ENABLE_TRIGGER, triggers ? 1 : 0, nullptr);
        ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql << sqlite3_errmsg(other);
        sqlite3_db_config(other, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
    }

    // The kept names' answer; nothing while they are out of date (a read then starts).
    std::optional<QStringList> keptNames(const QString& term)
    {
        const auto rows = StoreTestPeer::searchFTSKept(*store, {term}, std::nullopt, std::nullopt, 100, kOrder);
        return rows ? std::optional<QStringList>(pathsOf(*rows)) : std::nullopt;
    }
    // The kept names' answer once their background read has ended.
    std::optional<QStringList> keptNamesOnceRead(const QString& term)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            if (auto answer = keptNames(term))
                return answer;
            QThread::msleep(10);
        }
        return std::nullopt;
    }
    QStringList content(const QString& term)
    {
        return pathsOf(store->searchEnriched({term}, std::nullopt, std::nullopt, 100, kOrder));
    }
    // The file row ids the meaning search ranks first to last for one query.
    std::vector<qint64> meaning(const std::vector<float>& query)
    {
        std::vector<qint64> ids;
        for (const auto& [id, score] : store->semanticRank(query, 10))
            ids.push_back(id);
        return ids;
    }
    qint64 idOf(const QString& path) { return count("SELECT rowid FROM file WHERE path = '" + path + "'"); }

    sqlite3* other = nullptr;
};

} // namespace

TEST_F(KeptRowsMarkTest, CommitsToOtherTablesKeepEveryKeptRowSet)
{
    const qint64 alpha = idOf("/k/alpha report.txt");
    const qint64 beta = idOf("/k/beta report.txt");
    ASSERT_EQ(keptNames("report"), (QStringList{"/k/beta report.txt", "/k/alpha report.txt"}));
    ASSERT_EQ(content("zebra"), QStringList{"/k/alpha report.txt"});
    ASSERT_EQ(meaning({1, 0, 0, 0}), (std::vector<qint64>{alpha, beta}));

    // Changes the counts do not see (triggers off on the writing connection):
    // they show only when the kept rows are read again, so they tell whether
    // the commits below made the store read its rows again.
    write("UPDATE analysis SET summary = 'about giraffes' WHERE path = '/k/alpha report.txt'", false);
    write("UPDATE embedding SET vec = x'000080bf000000000000000000000000' WHERE path = '/k/alpha report.txt'", false);

    const char* elsewhere[] = {
        "INSERT OR REPLACE INTO meta(key, value) VALUES('touched', random())",
        "INSERT INTO audit_event(ts, verb, object, result, severity) VALUES(1, 'search', 'x', 'ok', 'ok')",
        "INSERT INTO user_tags(path, tag) VALUES('/k/alpha report.txt', 'red')",
        "INSERT INTO mcp_exposure(path, allow_content) VALUES('/k/alpha report.txt', 1)",
        "UPDATE file SET accessed = 5, glacier_path = NULL WHERE path = '/k/gamma notes.txt'",
    };
    for (const char* sql : elsewhere) {
        SCOPED_TRACE(sql);
        write(sql);
        EXPECT_EQ(keptNames("report"), (QStringList{"/k/beta report.txt", "/k/alpha report.txt"}));
        EXPECT_EQ(content("zebra"), QStringList{"/k/alpha report.txt"});
        EXPECT_TRUE(content("giraffe").isEmpty());
        EXPECT_EQ(meaning({1, 0, 0, 0}), (std::vector<qint64>{alpha, beta}));
    }

    // A write to their own tables: the vectors and the analyses are read
    // again (the unseen changes above come with them), the names too.
    write("UPDATE embedding SET dim = 4 WHERE path = '/k/beta report.txt'");
    EXPECT_EQ(meaning({1, 0, 0, 0}), (std::vector<qint64>{beta, alpha}));
    EXPECT_EQ(content("zebra"), QStringList{"/k/alpha report.txt"});
    write("UPDATE analysis SET method = 'Text' WHERE path = '/k/beta report.txt'");
    EXPECT_EQ(content("giraffe"), QStringList{"/k/alpha report.txt"});
    EXPECT_TRUE(content("zebra").isEmpty());
    write("UPDATE file SET name = 'alpha summary.txt' WHERE path = '/k/alpha report.txt'");
    EXPECT_FALSE(keptNames("report").has_value()); // the index answers meanwhile
    EXPECT_EQ(pathsOf(store->searchFTS({"report"}, std::nullopt, std::nullopt, 100, kOrder)),
              QStringList{"/k/beta report.txt"});
    EXPECT_EQ(keptNamesOnceRead("report"), QStringList{"/k/beta report.txt"});
    EXPECT_EQ(content("summary"), QStringList{"/k/alpha report.txt"});
}

// The scan writer keeps the name index itself, with every trigger off on its
// connection: its batches must still move the file rows' count, or the kept
// rows would go on answering with the files as they were.
TEST_F(KeptRowsMarkTest, ScansThatChangeFileRowsAreSeenAndUnchangedOnesKeepTheRows)
{
    const QList<ScannedFile> before = {entry("/k/alpha report.txt", 1, 100), entry("/k/beta report.txt", 2, 200),
                                       entry("/k/gamma notes.txt", 3, 300)};
    // An unchanged re-scan of the root writes nothing: everything stays kept.
    scan({"/k"}, before, 2);
    EXPECT_EQ(keptNames("report"), (QStringList{"/k/beta report.txt", "/k/alpha report.txt"}));

    struct Case {
        const char* what;
        QList<ScannedFile> files; // the root's whole content after the change
        QStringList reports;      // the kept names' answer for "report"
        QStringList zebras;       // the content search's for "zebra"
        bool alphaVector;         // the meaning search still finds alpha's row
    };
    const std::vector<Case> cases = {
        {"a new file",
         {before[0], before[1], before[2], entry("/k/delta report.txt", 4, 400)},
         {"/k/delta report.txt", "/k/beta report.txt", "/k/alpha report.txt"},
         {"/k/alpha report.txt"},
         true},
        {"a changed file",
         {entry("/k/alpha report.txt", 9, 900), before[1], before[2], entry("/k/delta report.txt", 4, 400)},
         {"/k/alpha report.txt", "/k/delta report.txt", "/k/beta report.txt"},
         {"/k/alpha report.txt"},
         true},
        {"a removed file", {before[1], before[2]}, {"/k/beta report.txt"}, {}, false},
    };
    qint64 scanId = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scan({"/k"}, c.files, scanId++);
        EXPECT_EQ(keptNamesOnceRead("report"), c.reports);
        // The content search joins the analyses to the file rows.
        EXPECT_EQ(content("zebra"), c.zebras);
        if (c.zebras.size() == 1) {
            const auto rows = store->searchEnriched({"zebra"}, std::nullopt, std::nullopt, 100, kOrder);
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].size, c.files[0].size);
        }
        const auto ranked = meaning({1, 0, 0, 0});
        EXPECT_EQ(std::count(ranked.begin(), ranked.end(), idOf("/k/alpha report.txt")), c.alphaVector ? 1 : 0);
    }
}
