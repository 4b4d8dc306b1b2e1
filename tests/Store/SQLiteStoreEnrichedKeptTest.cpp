// The content search over the kept analysis rows gives exactly what the SQL
// statement gives (LIKE's ASCII-only case folding, literal % _ \, NULLs, ties,
// groups, folder scopes, orders, limits), falls back to the statement where
// it cannot, and sees writes by any connection at the next search.
#include "tests/Store/IndexRows.h"
#include "tests/Store/StoreFixture.h"

#include <sqlite3.h>

#include <random>

namespace {

using IndexRows::quoted;
using IndexRows::described;


const QStringList kOrders = {
    "file.modified DESC, file.rowid DESC", "file.modified ASC, file.rowid ASC",
    "file.size DESC, file.rowid DESC",     "file.size ASC, file.rowid ASC",
    "file.name COLLATE NOCASE DESC, file.rowid DESC", "file.name COLLATE NOCASE ASC, file.rowid ASC",
    "file.ext COLLATE NOCASE DESC, file.rowid DESC",  "file.ext COLLATE NOCASE ASC, file.rowid ASC",
    "file.path",
};

class EnrichedKeptTest : public StoreTest {
protected:
    // path, name, ext, group, size, modified (SQL literals), entities, summary (SQL literals)
    struct Fixture {
        const char* path;
        const char* name;
        const char* ext;
        const char* grp;
        const char* size;
        const char* modified;
        const char* entities;
        const char* summary;
    };

    void SetUp() override
    {
        StoreTest::SetUp();
        // Case, non-ASCII letters, LIKE's special characters, NULLs, ties in
        // score and in every order column, and paths around the scope edges.
        const Fixture rows[] = {
            {"/lib/Beach Day.JPG", "'Beach Day.JPG'", "'JPG'", "'Images'", "5", "100", "'beach\ndog'", "'A day at the BEACH'"},
            {"/lib/beach.txt", "'beach.txt'", "'txt'", "'Documents'", "5", "100", "''", "''"},
            {"/lib/BEACH.TXT", "'BEACH.TXT'", "'TXT'", "'Documents'", "5", "100", "NULL", "NULL"},
            {"/Lib/beach.txt", "'beach.txt'", "'txt'", "'Documents'", "7", "300", "'Beach'", "'beach'"},
            {"/lib2/beach.txt", "'beach.txt'", "'txt'", "NULL", "NULL", "NULL", "'dog'", "'beach'"},
            {"/lib-x/beach.txt", "'beach.txt'", "'txt'", "'Documents'", "1", "50", "NULL", "'sea'"},
            {"/lib/my_dir/x beach.txt", "'x beach.txt'", "'txt'", "'Documents'", "9", "100", "'tag'", "'note'"},
            {"/lib/myXdir/y beach.txt", "'y beach.txt'", "'txt'", "'Documents'", "9", "100", "'tag'", "'note'"},
            {"/lib/Émile résumé.pdf", "'Émile résumé.pdf'", "'pdf'", "'PDF'", "3", "200", "'Émile\nrésumé'", "'CV of Émile'"},
            {"/lib/émile.pdf", "'émile.pdf'", "'PDF'", "'PDF'", "3", "200", "'émile'", "'cv of émile'"},
            {"/lib/straße.txt", "'STRASSE straße.txt'", "NULL", "'Documents'", "2", "400", "'Straße'", "'ß and SS'"},
            {"/lib/50%off.pdf", "'50%off.pdf'", "'pdf'", "'PDF'", "4", "500", "'50%'", "'coupon 50% off'"},
            {"/lib/a_b.txt", "'a_b.txt'", "'txt'", "'Documents'", "4", "500", "'a_b'", "'axb'"},
            {"/lib/back\\slash.txt", "'back\\slash.txt'", "'txt'", "'Documents'", "4", "500", "'\\'", "'a \\ b'"},
            {"/lib/nameless", "NULL", "NULL", "NULL", "0", "0", "'beach'", "NULL"},
            {"/lib/ü/deep beach.txt", "'deep beach.txt'", "'txt'", "'Documents'", "6", "600", "'Ü'", "'über'"},
            {"/lib", "'lib'", "''", "NULL", "0", "700", "'beach folder'", "'the library'"},
        };
        for (const Fixture& r : rows) {
            exec(QStringLiteral("INSERT INTO file(path,name,ext,grp,size,modified,is_package,is_dir,indexed_at) "
                                "VALUES(%1,%2,%3,%4,%5,%6,0,0,1)")
                     .arg(quoted(r.path), QString::fromUtf8(r.name), QString::fromUtf8(r.ext),
                          QString::fromUtf8(r.grp), QString::fromUtf8(r.size), QString::fromUtf8(r.modified)));
            exec(QStringLiteral("INSERT INTO analysis(path,summary,entities,method) VALUES(%1,%2,%3,'Text')")
                     .arg(quoted(r.path), QString::fromUtf8(r.summary), QString::fromUtf8(r.entities)));
        }
        exec("UPDATE file SET is_dir = 1 WHERE path = '/lib'");
        exec("UPDATE file SET is_package = 1 WHERE path = '/lib/Beach Day.JPG'");
        // A file without analysis and an analysis without file take no part.
        exec("INSERT INTO file(path,name,ext,size,modified,indexed_at) VALUES('/lib/plain beach.txt',"
             "'plain beach.txt','txt',1,1,1)");
        exec("INSERT INTO analysis(path,summary,entities,method) VALUES('/gone/beach.txt','beach','beach','Text')");
    }

    // Both ways for one request; the kept rows must serve it.
    void expectSame(const QStringList& terms, const std::optional<QString>& group,
                    const std::optional<QString>& scope, int limit, const QString& order)
    {
        const auto sql = StoreTestPeer::searchEnrichedSQL(*store, terms, group, scope, limit, order);
        const auto kept = StoreTestPeer::searchEnrichedKept(*store, terms, group, scope, limit, order);
        const std::string what = ("terms " + terms.join('|') + " group " + group.value_or("-") + " scope "
                                  + scope.value_or("-") + " limit " + QString::number(limit) + " order " + order)
                                     .toStdString();
        ASSERT_TRUE(kept.has_value()) << what;
        EXPECT_EQ(described(*kept), described(sql)) << what;
        EXPECT_EQ(described(store->searchEnriched(terms, group, scope, limit, order)), described(sql)) << what;
    }
};

} // namespace

TEST_F(EnrichedKeptTest, GivesTheStatementsRowsForEveryTermOrderAndLimit)
{
    const QList<QStringList> termSets = {
        {"beach"}, {"BEACH"}, {"Beach", "dog"}, {"é"}, {"É"}, {"émile"}, {"ÉMILE"}, {"ß"}, {"SS"}, {"ü"},
        {"%"},     {"50%"},   {"_"},            {"a_b"}, {"\\"}, {"a \\"}, {"."}, {" "}, {"x", "beach", "zzz"},
        {"nothing"}, {""},    {"beach", ""},    {"\n"}, {"beach\ndog"},
    };
    for (const QStringList& terms : termSets)
        for (const QString& order : kOrders)
            for (int limit : {1, 3, 1001})
                expectSame(terms, std::nullopt, std::nullopt, limit, order);
}

TEST_F(EnrichedKeptTest, GivesTheStatementsRowsForGroupsAndScopes)
{
    const QList<std::optional<QString>> groups = {std::nullopt, QString("Documents"), QString("documents"),
                                                  QString("PDF"), QString(""), QString("Nowhere")};
    const QList<std::optional<QString>> scopes = {std::nullopt,       QString("/lib"), QString("/lib/"),
                                                  QString("/lib/my_dir"), QString("/"),  QString("/Lib"),
                                                  QString("/lib/ü"),  QString("/li"),  QString("/nothing")};
    for (const QStringList& terms : QList<QStringList>{{"beach"}, {"e", "_"}, {"É"}})
        for (const auto& group : groups)
            for (const auto& scope : scopes)
                for (const QString& order : {kOrders.at(0), kOrders.at(5)})
                    expectSame(terms, group, scope, 1001, order);
}

TEST_F(EnrichedKeptTest, LeavesToTheStatementWhatItDoesNotServe)
{
    const QString order = kOrders.at(0);
    // An order it does not know, and a pattern beyond SQLite's LIKE limit (the
    // statement fails, so the answer is empty).
    EXPECT_FALSE(StoreTestPeer::searchEnrichedKept(*store, {"beach"}, std::nullopt, std::nullopt, 10,
                                                   "file.modified DESC")
                     .has_value());
    EXPECT_EQ(described(store->searchEnriched({"beach"}, std::nullopt, std::nullopt, 10, "file.modified DESC")),
              described(StoreTestPeer::searchEnrichedSQL(*store, {"beach"}, std::nullopt, std::nullopt, 10,
                                                         "file.modified DESC")));
    const QString huge(60000, QLatin1Char('a'));
    EXPECT_FALSE(StoreTestPeer::searchEnrichedKept(*store, {huge}, std::nullopt, std::nullopt, 10, order));
    EXPECT_TRUE(store->searchEnriched({huge}, std::nullopt, std::nullopt, 10, order).empty());
    // No rows for no limit, as the statement.
    EXPECT_TRUE(store->searchEnriched({"beach"}, std::nullopt, std::nullopt, 0, order).empty());

    // A time stored as a real number: the time orders go to the statement,
    // the others stay in memory.
    exec("UPDATE file SET modified = 100.5 WHERE path = '/lib/beach.txt'");
    EXPECT_FALSE(StoreTestPeer::searchEnrichedKept(*store, {"beach"}, std::nullopt, std::nullopt, 10, order));
    EXPECT_EQ(described(store->searchEnriched({"beach"}, std::nullopt, std::nullopt, 10, order)),
              described(StoreTestPeer::searchEnrichedSQL(*store, {"beach"}, std::nullopt, std::nullopt, 10, order)));
    expectSame({"beach"}, std::nullopt, std::nullopt, 10, kOrders.at(5));

    // A summary that is not valid UTF-8: everything goes to the statement.
    exec("UPDATE analysis SET summary = CAST(X'626561C3' AS TEXT) WHERE path = '/lib/a_b.txt'");
    for (const QString& o : kOrders) {
        EXPECT_FALSE(StoreTestPeer::searchEnrichedKept(*store, {"bea"}, std::nullopt, std::nullopt, 10, o));
        EXPECT_EQ(described(store->searchEnriched({"bea"}, std::nullopt, std::nullopt, 10, o)),
                  described(StoreTestPeer::searchEnrichedSQL(*store, {"bea"}, std::nullopt, std::nullopt, 10, o)));
    }
}

TEST_F(EnrichedKeptTest, SeesWritesOfEveryConnectionAtTheNextSearch)
{
    const QString order = kOrders.at(0);
    auto search = [&](const QString& term) {
        return pathsOf(store->searchEnriched({term}, std::nullopt, std::nullopt, 100, order));
    };
    EXPECT_EQ(search("zebra"), QStringList{});
    // The store's own write queue.
    store->saveAnalysis("/lib/beach.txt", "a zebra", {}, "Text");
    EXPECT_EQ(search("zebra"), QStringList{"/lib/beach.txt"});

    // Another connection, as another process would write.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store->dbPath().toUtf8().constData(), &other), SQLITE_OK);
    auto run = [&](const char* sql) { ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; };
    run("UPDATE analysis SET entities = 'zebra' WHERE path = '/lib/a_b.txt'");
    EXPECT_EQ(search("zebra"), (QStringList{"/lib/a_b.txt", "/lib/beach.txt"}));
    // A renamed file row: its name, and the returned row, are the new ones.
    run("UPDATE file SET name = 'Zebra crossing.txt', modified = 9000 WHERE path = '/lib/straße.txt'");
    const auto rows = store->searchEnriched({"zebra"}, std::nullopt, std::nullopt, 100, order);
    EXPECT_EQ(pathsOf(rows), (QStringList{"/lib/a_b.txt", "/lib/straße.txt", "/lib/beach.txt"}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].name, QString("Zebra crossing.txt"));
    EXPECT_EQ(rows[1].modified, 9000);
    // Removed rows leave the answer.
    run("DELETE FROM file WHERE path = '/lib/a_b.txt'");
    run("DELETE FROM analysis WHERE path = '/lib/beach.txt'");
    EXPECT_EQ(search("zebra"), QStringList{"/lib/straße.txt"});
    sqlite3_close(other);
    expectSame({"zebra"}, std::nullopt, std::nullopt, 100, order);
}

TEST_F(EnrichedKeptTest, AgreesWithTheStatementOnRandomTextsAndTerms)
{
    // Short texts from a few letters of both cases, LIKE's special characters
    // and a two-byte letter, so terms match often, in part, across case and
    // at every place; many ties in score, size, time and name.
    const QStringList pieces = {"a", "b", "A", "B", "_", "%", "\\", "é", "É", " ", "ab", "bA"};
    std::mt19937 rng(7);
    auto randomText = [&](int most) {
        QString t;
        const int n = int(rng() % unsigned(most + 1));
        for (int i = 0; i < n; ++i)
            t += pieces.at(int(rng() % unsigned(pieces.size())));
        return t;
    };
    auto literal = [&](int most) {
        return rng() % 8 == 0 ? QStringLiteral("NULL") : quoted(randomText(most));
    };
    exec("DELETE FROM analysis");
    exec("DELETE FROM file");
    for (int i = 0; i < 400; ++i) {
        const QString path = QStringLiteral("/r/%1/%2").arg(pieces.at(int(rng() % 4)), QString::number(i));
        exec(QStringLiteral("INSERT INTO file(path,name,ext,grp,size,modified,is_package,is_dir,indexed_at) "
                            "VALUES(%1,%2,%3,%4,%5,%6,0,0,1)")
                 .arg(quoted(path), literal(12), literal(2),
                      rng() % 3 == 0 ? QStringLiteral("NULL") : quoted("G" + QString::number(rng() % 2)))
                 .arg(rng() % 10 == 0 ? QStringLiteral("NULL") : QString::number(rng() % 4))
                 .arg(rng() % 10 == 0 ? QStringLiteral("NULL") : QString::number(rng() % 4)));
        exec(QStringLiteral("INSERT INTO analysis(path,summary,entities,method) VALUES(%1,%2,%3,'Text')")
                 .arg(quoted(path), literal(30), literal(8)));
    }
    const QList<std::optional<QString>> groups = {std::nullopt, QString("G0")};
    const QList<std::optional<QString>> scopes = {std::nullopt, QString("/r/a"), QString("/r")};
    for (int q = 0; q < 300; ++q) {
        QStringList terms;
        const int n = 1 + int(rng() % 3);
        for (int i = 0; i < n; ++i)
            terms << randomText(4);
        expectSame(terms, groups.at(int(rng() % 2)), scopes.at(int(rng() % 3)), 1 + int(rng() % 60),
                   kOrders.at(int(rng() % unsigned(kOrders.size()))));
    }
}

TEST_F(EnrichedKeptTest, KeepsAFoldersPathOnceForAllItsFiles)
{
    // 2,000 analysed files in one folder whose path is 1,000 bytes long; half
    // of them with capital letters, so their stored name differs from the
    // folded one, and a few whose path does not end with their name.
    exec("DELETE FROM analysis");
    exec("DELETE FROM file");
    const QString folder = "/" + QString(999, QLatin1Char('d'));
    const int files = 2000;
    exec(QStringLiteral("INSERT INTO file(path,name,ext,grp,size,modified,is_package,is_dir,indexed_at) "
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                        "SELECT %1 || '/' || (CASE WHEN i % 2 THEN 'Photo ' ELSE 'note ' END) || i || '.txt', "
                        "(CASE WHEN i % 500 = 0 THEN 'renamed ' ELSE '' END) "
                        "|| (CASE WHEN i % 2 THEN 'Photo ' ELSE 'note ' END) || i || '.txt', "
                        "'txt', 'Documents', i, i, 0, 0, 1 FROM n")
             .arg(quoted(folder))
             .arg(files));
    exec("INSERT INTO analysis(path,summary,entities,method) SELECT path, 'about ' || name, NULL, 'Text' FROM file");

    // The rows come back whole, in every order and folder scope.
    for (const QString& order : kOrders)
        expectSame({"o"}, std::nullopt, std::nullopt, 1001, order);
    for (const QString& scope : {folder, folder + "/Photo 1.txt", folder.left(500), QString("/")})
        expectSame({"1"}, std::nullopt, scope, 1001, "file.path");

    // The folder's path is not kept once a file: that alone would be 2 MB.
    EXPECT_LT(StoreTestPeer::keptAnalysisBytes(*store), size_t(files) * size_t(folder.size()) / 2);
}
