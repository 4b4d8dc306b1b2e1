// The name search over the kept names gives exactly what the trigram index
// gives (its Unicode case folding, phrases of any characters, several terms,
// groups, NULLs and ties in the orders, limits) and the rows as the table
// holds them (paths that do not end with the name, extensions of any type,
// package and folder marks), leaves to the index what it does not serve, and is
// read again in the background after a write.
#include "tests/Store/IndexRows.h"
#include "tests/Store/StoreFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace {

using IndexRows::quoted;
using IndexRows::described;


const QStringList kCachedOrders = {
    "file.modified DESC, file.rowid DESC",
    "file.modified ASC, file.rowid ASC",
    "file.size DESC, file.rowid DESC",
    "file.size ASC, file.rowid ASC",
};

class NameCacheTest : public StoreTest {
protected:
    struct Fixture {
        const char* path;
        const char* name; // SQL literal
        const char* grp;  // SQL literal
        const char* size;
        const char* modified;
    };

    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(store->installFTSTriggers());
        ASSERT_TRUE(store->markFTSBuilt());
        // ASCII in both cases; letters whose case folding is not ASCII's
        // (Ü, ß, Σ/ς, the Kelvin sign, dotted İ); CJK; quotes and spaces;
        // names under three characters; NULL names, sizes and times; ties.
        const Fixture rows[] = {
            {"/d/Quarterly-Report.PDF", "'Quarterly-Report.PDF'", "'Documents'", "5", "100"},
            {"/d/report 2024.doc", "'report 2024.doc'", "'Documents'", "5", "100"},
            {"/d/REPORT.txt", "'REPORT.txt'", "'Text'", "7", "300"},
            {"/d/Ärger über Übersee.txt", "'Ärger über Übersee.txt'", "'Text'", "2", "400"},
            {"/d/STRASSE straße.md", "'STRASSE straße.md'", "'Text'", "3", "NULL"},
            {"/d/ΣΊΣΥΦΟΣ σίσυφος.pdf", "'ΣΊΣΥΦΟΣ σίσυφος.pdf'", "'Documents'", "NULL", "250"},
            {"/d/\u212Aelvin scale.txt", "'\u212Aelvin scale.txt'", "NULL", "1", "250"},
            {"/d/İstanbul trip.jpg", "'İstanbul trip.jpg'", "'Images'", "9", "250"},
            {"/d/日本語のファイル.txt", "'日本語のファイル.txt'", "'Text'", "4", "500"},
            {"/d/say \"hi\" there.txt", "'say \"hi\" there.txt'", "'Text'", "4", "500"},
            {"/d/ab", "'ab'", "NULL", "1", "1"},
            {"/d/x", "'x'", "NULL", "1", "1"},
            {"/d/nameless", "NULL", "'Text'", "0", "0"},
            {"/d/report", "'report'", "NULL", "5", "100"},
            {"/d/reports/", "'reports'", "NULL", "0", "600"},
            // Rows of one folder after another's: each keeps its own folder.
            {"/e/Report Copy.txt", "'Report Copy.txt'", "'Text'", "6", "700"},
            {"/d/Zebra.txt", "'Zebra.txt'", "'Text'", "6", "700"},
            {"/e/zulu zebra.txt", "'zulu zebra.txt'", "'Text'", "6", "700"},
            // A name that is not the path's last part.
            {"/e/sub/inner", "'Report alias'", "NULL", "6", "800"},
        };
        for (const Fixture& r : rows)
            exec(QStringLiteral("INSERT INTO file(path,name,ext,grp,size,modified,is_package,is_dir,indexed_at) "
                                "VALUES(%1,%2,'',%3,%4,%5,0,0,1)")
                     .arg(quoted(QString::fromUtf8(r.path)), QString::fromUtf8(r.name), QString::fromUtf8(r.grp),
                          QString::fromUtf8(r.size), QString::fromUtf8(r.modified)));
        exec("UPDATE file SET is_dir = 1 WHERE path = '/d/reports/'");
        exec("UPDATE file SET is_package = 1, ext = 'PDF' WHERE path = '/d/Quarterly-Report.PDF'");
        exec("UPDATE file SET ext = NULL WHERE path = '/d/REPORT.txt'");
        exec("UPDATE file SET ext = CAST('doc' AS BLOB) WHERE path = '/d/report 2024.doc'");
        exec("UPDATE file SET ext = 'txt' WHERE path LIKE '/e/%.txt'");
        // Bytes that are not UTF-8 where the folder's part and the name meet:
        // "/e/" then 0xC3 0xA9 ('é') split between them, then "bra".
        exec("INSERT INTO file(path,name,ext,grp,size,modified,is_package,is_dir,indexed_at) "
             "VALUES(CAST(X'2F652FC3A9627261' AS TEXT), CAST(X'A9627261' AS TEXT), 'x', NULL, 2, 900, 0, 0, 1)");
        store->refreshKeptNames();
    }

    // The trigram index's own answer, on a connection of the test's.
    std::vector<ScannedFile> indexAnswer(const QStringList& terms, const std::optional<QString>& group, int limit,
                                         const QString& order)
    {
        QStringList phrases;
        for (QString t : terms)
            phrases << '"' + t.replace('"', "\"\"") + '"';
        sqlite3* c = nullptr;
        sqlite3_open_v2(store->dbPath().toUtf8().constData(), &c, SQLITE_OPEN_READONLY, nullptr);
        const QByteArray sql = (QStringLiteral("SELECT %1 FROM file JOIN file_fts ON file_fts.rowid = file.rowid "
                                               "WHERE file_fts MATCH ?1 AND (?2 IS NULL OR file.grp = ?2) "
                                               "ORDER BY %2 LIMIT %3")
                                    .arg(QLatin1String(SQLiteStore::selectCols), order)
                                    .arg(limit))
                                   .toUtf8();
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(c, sql.constData(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(c);
        const QByteArray match = phrases.join(' ').toUtf8();
        const QByteArray g = group.value_or(QString()).toUtf8();
        sqlite3_bind_text(s, 1, match.constData(), int(match.size()), SQLITE_TRANSIENT);
        if (group)
            sqlite3_bind_text(s, 2, g.constData(), int(g.size()), SQLITE_TRANSIENT);
        std::vector<ScannedFile> out;
        while (sqlite3_step(s) == SQLITE_ROW)
            out.push_back(SQLiteStore::buildFile(s));
        sqlite3_finalize(s);
        sqlite3_close(c);
        return out;
    }

    void expectSame(const QStringList& terms, const std::optional<QString>& group, int limit, const QString& order)
    {
        const std::string what = ("terms " + terms.join('|') + " group " + group.value_or("-") + " limit "
                                  + QString::number(limit) + " order " + order)
                                     .toStdString();
        const auto kept = StoreTestPeer::searchFTSKept(*store, terms, group, std::nullopt, limit, order);
        ASSERT_TRUE(kept.has_value()) << what;
        EXPECT_EQ(described(*kept), described(indexAnswer(terms, group, limit, order))) << what;
    }

    // expectSame for a table of terms, orders, limits and groups.
    void expectSameForEveryTerm();

    // Waits until the kept names serve `terms` again (their background read ended).
    std::optional<std::vector<ScannedFile>> keptOnceRead(const QStringList& terms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            if (auto kept = StoreTestPeer::searchFTSKept(*store, terms, std::nullopt, std::nullopt, 100, kCachedOrders[0]))
                return kept;
            QThread::msleep(10);
        }
        return std::nullopt;
    }
};

} // namespace

TEST_F(NameCacheTest, GivesTheIndexsRowsForEveryTermOrderAndLimit)
{
    // Both ways of finding the matches: the pass over every kept name, and
    // (as in a large library) the trigram index's rows for a rare fragment.
    for (const size_t indexedFrom : {size_t(1) << 40, size_t(0)}) {
        SCOPED_TRACE(indexedFrom ? "the pass" : "the index's rows");
        StoreTestPeer::setKeptIndexedFromRows(*store, indexedFrom);
        expectSameForEveryTerm();
    }
}

void NameCacheTest::expectSameForEveryTerm()
{
    const QList<QStringList> termSets = {
        {"rep"},       {"REPORT"},     {"port", "2024"}, {"report", "pdf", "quart"}, {"über"}, {"ÜBERSEE"},
        {"ärg"},       {"straße"},     {"STRASSE"},      {"σίσυφος"},                {"ΣΊΣΥΦΟΣ"}, {"ςίσ"},
        {"kelvin"},    {"\u212Aelv"},  {"istanbul"},     {"İst"},                    {"日本語"}, {"のファ"},
        {"\"hi\""},    {"y \"h"},      {" 20"},          {"ab"},                     {"zzz"},    {"rep", "zzz"},
        {"e.t"},       {"repo", "repo"},  {"zebra"},        {"zulu"},                   {"copy"},   {"alias"},
        {"bra"},
    };
    for (const QStringList& terms : termSets) {
        // Terms under three characters never reach the index's phrases this way.
        if (std::any_of(terms.begin(), terms.end(), [](const QString& t) { return t.size() < 3; }))
            continue;
        for (const QString& order : kCachedOrders)
            for (int limit : {1, 3, 1001})
                expectSame(terms, std::nullopt, limit, order);
    }
    for (const auto& group : QList<std::optional<QString>>{QString("Documents"), QString("documents"),
                                                             QString("Text"), QString(""), QString("Nowhere")})
        for (const QStringList& terms : QList<QStringList>{{"rep"}, {"txt"}, {"ΣΥΦ"}})
            expectSame(terms, group, 1001, kCachedOrders[0]);
}

TEST_F(NameCacheTest, ARareFragmentIsAnsweredFromTheIndexsRowsAndAnyOtherByThePass)
{
    // 600 names hold "bulk"; "quarterly" one. Each case puts the index out of
    // step with the table behind its back, so the answer shows which way the
    // matches were found: the index's rows, or the pass over the kept names.
    const QString order = kCachedOrders[0];
    for (int i = 0; i < 600; ++i)
        exec(QStringLiteral("INSERT INTO file(path,name,size,modified,is_dir) VALUES('/b/bulk %1.txt','bulk %1.txt',1,%1,0)")
                 .arg(i));
    const QString quarterly = "rowid = (SELECT rowid FROM file WHERE path = '/d/Quarterly-Report.PDF')";
    const QString bulk0 = "rowid = (SELECT rowid FROM file WHERE path = '/b/bulk 0.txt')";
    struct Case {
        const char* what;
        QString term;
        QString unindex; // the rows the index lets go of
        bool ghost;      // the index also holds a row the table does not
        qsizetype found;
    };
    const Case cases[] = {
        // A few rows: the index's (the one it lost is not found).
        {"a rare fragment", "quarterly", quarterly, false, 0},
        // More: every name is passed over (the one the index lost is found).
        {"a frequent fragment", "bulk", bulk0, false, 600},
        // A row of the index that is not among the kept ones: the pass decides.
        {"a row the kept names do not hold", "quarterly", quarterly, true, 1},
    };
    StoreTestPeer::setKeptIndexedFromRows(*store, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("INSERT INTO file_fts(file_fts) VALUES('rebuild')");
        exec(QStringLiteral("INSERT INTO file_fts(file_fts, rowid, name) SELECT 'delete', rowid, name FROM file WHERE %1")
                 .arg(c.unindex));
        if (c.ghost)
            exec("INSERT INTO file_fts(rowid, name) VALUES(999999, 'ghost quarterly')");
        store->refreshKeptNames();
        const auto kept = StoreTestPeer::searchFTSKept(*store, {c.term}, std::nullopt, std::nullopt, 1001, order);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(qsizetype(kept->size()), c.found);
    }
    // Below the share of names the pass splits, the pass alone answers.
    exec("INSERT INTO file_fts(file_fts) VALUES('rebuild')");
    exec(QStringLiteral("INSERT INTO file_fts(file_fts, rowid, name) SELECT 'delete', rowid, name FROM file WHERE %1")
             .arg(quarterly));
    StoreTestPeer::setKeptIndexedFromRows(*store, 1000);
    store->refreshKeptNames();
    const auto kept = StoreTestPeer::searchFTSKept(*store, {"quarterly"}, std::nullopt, std::nullopt, 1001, order);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->size(), size_t(1));
}

TEST_F(NameCacheTest, LeavesToTheIndexWhatItDoesNotServe)
{
    const QString order = kCachedOrders[0];
    // Another order, a folder scope, a term under three characters, no terms.
    for (const auto& [terms, scope, ord] :
         {std::tuple{QStringList{"rep"}, std::optional<QString>(), QString("file.name COLLATE NOCASE ASC, file.rowid ASC")},
          std::tuple{QStringList{"rep"}, std::optional<QString>("/d"), order},
          std::tuple{QStringList{"re"}, std::optional<QString>(), order},
          std::tuple{QStringList{"rep", "x"}, std::optional<QString>(), order},
          std::tuple{QStringList{}, std::optional<QString>(), order}})
        EXPECT_FALSE(StoreTestPeer::searchFTSKept(*store, terms, std::nullopt, scope, 100, ord).has_value())
            << terms.join('|').toStdString();
    // The search itself still answers them.
    EXPECT_EQ(pathsOf(store->searchFTS({"rep"}, std::nullopt, QString("/d"), 100, "file.path")),
              (QStringList{"/d/Quarterly-Report.PDF", "/d/REPORT.txt", "/d/report", "/d/report 2024.doc",
                           "/d/reports/"}));

    // Stored values the kept names do not hold as the index reads them: the
    // index answers for such a library, until the value is gone.
    struct Odd {
        const char* set;
        const char* term;
        const char* undo;
    };
    for (const Odd& odd : {Odd{"name = CAST('12345' AS BLOB)", "234", "name = 'x'"},
                           Odd{"name = 'ab' || char(0) || 'cde'", "rep", "name = 'x'"},
                           Odd{"modified = 100.5", "rep", "modified = 1"},
                           Odd{"size = 'nine'", "rep", "size = 1"}}) {
        exec(QStringLiteral("UPDATE file SET %1 WHERE path = '/d/x'").arg(QLatin1String(odd.set)));
        store->refreshKeptNames();
        EXPECT_FALSE(StoreTestPeer::searchFTSKept(*store, {odd.term}, std::nullopt, std::nullopt, 100, order))
            << odd.set;
        EXPECT_FALSE(pathsOf(store->searchFTS({odd.term}, std::nullopt, std::nullopt, 100, order)).isEmpty())
            << odd.set;
        exec(QStringLiteral("UPDATE file SET %1 WHERE path = '/d/x'").arg(QLatin1String(odd.undo)));
        store->refreshKeptNames();
        EXPECT_TRUE(StoreTestPeer::searchFTSKept(*store, {odd.term}, std::nullopt, std::nullopt, 100, order))
            << odd.set;
    }
}

TEST_F(NameCacheTest, NameSearchAnswersFromTheKeptNamesOnlyWhileTheIndexIsMarkedBuilt)
{
    const QString order = kCachedOrders[0];
    // With the index emptied behind the table's back, only the kept names can
    // still find the files: the search's answer shows which one answered.
    exec("INSERT INTO file_fts(file_fts) VALUES('delete-all')");
    store->refreshKeptNames();
    EXPECT_EQ(pathsOf(store->searchFTS({"quarterly"}, std::nullopt, std::nullopt, 100, order)),
              QStringList{"/d/Quarterly-Report.PDF"});
    // A cleared marker says the index is not to be trusted; the kept names step
    // aside and the search is the index's own.
    exec("DELETE FROM meta WHERE key = 'fts_built'");
    store->refreshKeptNames();
    EXPECT_FALSE(StoreTestPeer::searchFTSKept(*store, {"quarterly"}, std::nullopt, std::nullopt, 100, order));
    EXPECT_TRUE(pathsOf(store->searchFTS({"quarterly"}, std::nullopt, std::nullopt, 100, order)).isEmpty());
}

TEST_F(NameCacheTest, SearchesOnSeveralThreadsWhileAnotherConnectionWrites)
{
    // Every answer, whichever way it came, holds only matching names in the
    // asked order, while the names are read again and again in the background.
    const QString order = kCachedOrders[0];
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<int> searches{0};
    std::vector<std::thread> searchers;
    for (int t = 0; t < 4; ++t)
        searchers.emplace_back([&] {
            while (!stop) {
                const auto rows = store->searchFTS({"port"}, std::nullopt, std::nullopt, 1001, order);
                for (size_t i = 0; i < rows.size(); ++i) {
                    if (!rows[i].name.contains("port", Qt::CaseInsensitive))
                        ++wrong;
                    if (i > 0 && (rows[i - 1].modified < rows[i].modified
                                  || (rows[i - 1].modified == rows[i].modified && rows[i - 1].id < rows[i].id)))
                        ++wrong;
                }
                ++searches;
            }
        });
    sqlite3* writer = nullptr;
    sqlite3_open(store->dbPath().toUtf8().constData(), &writer);
    sqlite3_busy_timeout(writer, 5000);
    for (int i = 0; i < 60; ++i) {
        const QByteArray sql = QStringLiteral("INSERT INTO file(path,name,size,modified) VALUES('/w/%1','report %1.txt',1,%1);"
                                              "DELETE FROM file WHERE path = '/w/%2';")
                                   .arg(i)
                                   .arg(i - 3)
                                   .toUtf8();
        ASSERT_EQ(sqlite3_exec(writer, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        QThread::msleep(5);
    }
    sqlite3_close(writer);
    stop = true;
    for (std::thread& t : searchers)
        t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(searches, 0);
    // Once quiet, the kept names serve again and agree with the index.
    EXPECT_TRUE(keptOnceRead({"port"}).has_value());
    expectSame({"port"}, std::nullopt, 1001, order);
}

TEST_F(NameCacheTest, AWriteByAnyConnectionIsSeenAtTheNextSearch)
{
    const QString order = kCachedOrders[0];
    ASSERT_TRUE(StoreTestPeer::searchFTSKept(*store, {"quarterly"}, std::nullopt, std::nullopt, 100, order));

    // A rename and a new file: until the names are read again, the index
    // answers, already with the change; the read starts in the background.
    exec("UPDATE file SET name = 'Annual-Summary.PDF' WHERE path = '/d/Quarterly-Report.PDF'");
    exec("INSERT INTO file(path,name,ext,grp,size,modified,is_package,is_dir,indexed_at) "
         "VALUES('/d/new quarterly plan.txt','new quarterly plan.txt','txt','Text',1,900,0,0,1)");
    EXPECT_EQ(pathsOf(store->searchFTS({"quarterly"}, std::nullopt, std::nullopt, 100, order)),
              QStringList{"/d/new quarterly plan.txt"});
    const auto kept = keptOnceRead({"quarterly"});
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(pathsOf(*kept), QStringList{"/d/new quarterly plan.txt"});
    EXPECT_EQ(pathsOf(*StoreTestPeer::searchFTSKept(*store, {"summary"}, std::nullopt, std::nullopt, 100, order)),
              QStringList{"/d/Quarterly-Report.PDF"});

    // A file removed by another process's connection.
    sqlite3* other = nullptr;
    sqlite3_open(store->dbPath().toUtf8().constData(), &other);
    sqlite3_busy_timeout(other, 5000);
    ASSERT_EQ(sqlite3_exec(other, "DELETE FROM file WHERE path = '/d/new quarterly plan.txt'", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(pathsOf(store->searchFTS({"quarterly"}, std::nullopt, std::nullopt, 100, order)).isEmpty());
    const auto afterDelete = keptOnceRead({"quarterly"});
    ASSERT_TRUE(afterDelete.has_value());
    EXPECT_TRUE(afterDelete->empty());
}

// The lines of this process's memory map that map the index file.
static QStringList mappingsOf(const QString& dbPath)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    QStringList out;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.endsWith(QFile::encodeName(dbPath)))
            out << QString::fromUtf8(line);
    return out;
}

TEST_F(NameCacheTest, TheIndexFileIsMappedOnlyWhileTheNamesAreRead)
{
    // The rows in the database file itself, not only in its write-ahead log
    // (pages still in the log are never read through the mapping).
    const auto checkpoint = [&] { exec("PRAGMA wal_checkpoint(TRUNCATE)"); };

    // Read after a write, in the background and then waited for: the read
    // sees the change and leaves no mapping behind.
    exec("INSERT INTO file(path,name,ext,grp,size,modified,is_package,is_dir,indexed_at) "
         "VALUES('/d/mapped report.txt','mapped report.txt','txt','Text',1,950,0,0,1)");
    checkpoint();
    EXPECT_FALSE(StoreTestPeer::searchFTSKept(*store, {"mapped"}, std::nullopt, std::nullopt, 100, kCachedOrders[0]));
    const auto kept = keptOnceRead({"mapped"});
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(pathsOf(*kept), QStringList{"/d/mapped report.txt"});
    EXPECT_EQ(mappingsOf(store->dbPath()), QStringList{});

    // Read as a caller waits for it; the kept names answer as the index does.
    exec("UPDATE file SET name = 'mapped memo.txt' WHERE path = '/d/mapped report.txt'");
    checkpoint();
    store->refreshKeptNames();
    EXPECT_EQ(mappingsOf(store->dbPath()), QStringList{});
    expectSame({"mapped"}, std::nullopt, 100, kCachedOrders[0]);
    expectSame({"memo"}, std::nullopt, 100, kCachedOrders[2]);
    expectSame({"report"}, std::nullopt, 100, kCachedOrders[1]);
    EXPECT_EQ(mappingsOf(store->dbPath()), QStringList{});
}

TEST_F(NameCacheTest, ManyNamesSearchedOnSeveralThreadsGiveTheIndexsAnswer)
{
    // Enough rows for the search to be split across threads; matches fall on
    // every part, including next to the parts' edges.
    QStringList values;
    for (int i = 0; i < 150000; ++i)
        values << QStringLiteral("('/m/%1','File-%1 %2.txt',%3,%4)")
                      .arg(i)
                      .arg(i % 7 == 0 ? "Holiday" : "work")
                      .arg(i % 13)
                      .arg(i % 101);
    for (qsizetype at = 0; at < values.size(); at += 5000)
        exec("INSERT INTO file(path,name,size,modified) VALUES" + values.mid(at, 5000).join(','));
    store->refreshKeptNames();
    for (const QStringList& terms : QList<QStringList>{{"holiday"}, {"file-1499"}, {"day", "-70"}, {"9999 w"}})
        for (const QString& order : {kCachedOrders[0], kCachedOrders[3]})
            expectSame(terms, std::nullopt, 1001, order);
}
