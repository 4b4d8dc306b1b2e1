// Search queries and filter clauses: weighted enriched-content and folder
// searches, full-text names, the meaning rank, and the shared clause builders.
#include "tests/Store/StoreFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>

namespace {

class SearchTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        store->installFTSTriggers();
        store->markFTSBuilt();
        add({entry("/lib/beach-trip.jpg", 1, 500, QString("Images")), entry("/lib/dog.png", 1, 400, QString("Images")),
             entry("/lib/notes.txt", 1, 300, QString("Documents")), entry("/lib/50%off.pdf", 1, 200, QString("Documents")),
             entry("/lib/5000 cents.pdf", 1, 100, QString("Documents")), entry("/Lib/beach.txt"),
             entry("/lib2/beach.txt"), entry("/lib/unanalysed beach.txt"), entry("/lib/my_dir/x beach.txt"),
             entry("/lib/myXdir/y beach.txt")});
        store->saveAnalysis("/lib/beach-trip.jpg", "A day at the beach", {"beach", "dog"}, "Vision");
        store->saveAnalysis("/lib/dog.png", "", {"dog"}, "Vision");
        store->saveAnalysis("/lib/notes.txt", "beach list", {}, "Text");
        store->saveAnalysis("/lib/50%off.pdf", "coupon", {}, "Text");
        store->saveAnalysis("/lib/5000 cents.pdf", "money", {}, "Text");
        for (const char* p : {"/Lib/beach.txt", "/lib2/beach.txt", "/lib/my_dir/x beach.txt", "/lib/myXdir/y beach.txt"})
            store->saveAnalysis(p, "", {}, "Text");
    }
    QStringList enriched(const QStringList& terms, std::optional<QString> group = std::nullopt,
                         std::optional<QString> scope = std::nullopt)
    {
        return pathsOf(store->searchEnriched(terms, group, scope, 100, "file.path"));
    }
    qint64 idOf(const QString& path) { return count("SELECT rowid FROM file WHERE path='" + path + "'"); }
};

} // namespace

TEST_F(SearchTest, EnrichedContentIsWeightedByWhereTermsMatch)
{
    // beach-trip: entity 3 + name 2 + summary 1; the .txt files by name 2;
    // notes.txt by summary 1. Equal scores follow the caller's order.
    EXPECT_EQ(enriched({"beach"}), (QStringList{"/lib/beach-trip.jpg", "/Lib/beach.txt", "/lib/myXdir/y beach.txt",
                                               "/lib/my_dir/x beach.txt", "/lib2/beach.txt", "/lib/notes.txt"}));
    // Terms add up: dog.png (entity 3 + name 2 = 5) outranks the name-only beach files
    // but not beach-trip (6 + 3).
    const QStringList two = enriched({"beach", "dog"});
    ASSERT_GE(two.size(), 3);
    EXPECT_EQ(two.mid(0, 2), (QStringList{"/lib/beach-trip.jpg", "/lib/dog.png"}));
    // Only analysed files take part; no terms, no query.
    EXPECT_FALSE(enriched({"unanalysed"}).contains("/lib/unanalysed beach.txt"));
    EXPECT_EQ(enriched({}), QStringList{});
}

TEST_F(SearchTest, EnrichedContentTreatsLikeCharactersLiterallyAndScopesExactly)
{
    EXPECT_EQ(enriched({"50%"}), QStringList{"/lib/50%off.pdf"});
    EXPECT_EQ(enriched({"beach"}, QString("Images")), QStringList{"/lib/beach-trip.jpg"});
    EXPECT_EQ(enriched({"beach"}, std::nullopt, QString("/lib/my_dir")), QStringList{"/lib/my_dir/x beach.txt"});
    const QStringList scoped = enriched({"beach"}, std::nullopt, QString("/lib"));
    EXPECT_FALSE(scoped.contains("/Lib/beach.txt"));
    EXPECT_FALSE(scoped.contains("/lib2/beach.txt"));
    EXPECT_TRUE(scoped.contains("/lib/notes.txt"));
}

// A folder is a hit by its own name: one whose files alone carry the word is
// not (they are hits of their own), so no count holds it twice. Among the
// hits, those whose files also carry the word come first, then the fuller.
TEST_F(SearchTest, FoldersAreFoundByTheirOwnNameThenContentThenChildCount)
{
    store->beginScan({}, 77);
    for (const char* p : {"/f/photos", "/f/old photos", "/f/photos 2", "/f/archive", "/f/big", "/F/photos"})
        store->write(folderEntry(p));
    store->writeDirIndex({{"/f/photos", "photos", 3, "beach.jpg dog.jpg"},
                          {"/f/old photos", "old photos", 1, "photos of 2019"},
                          {"/f/photos 2", "photos 2", 8, "beach.jpg"},
                          {"/f/archive", "archive", 9, "old photos 2019"},
                          {"/f/big", "big", 50, "photos"},
                          {"/F/photos", "photos", 1, ""}});
    store->finishScan(false);

    const auto hits = store->searchDirs({"photos"}, QString("/f"), 10);
    EXPECT_EQ(pathsOf(hits), (QStringList{"/f/old photos", "/f/photos 2", "/f/photos"}));
    EXPECT_TRUE(hits.front().isDir);
    EXPECT_EQ(store->searchDirs({}, std::nullopt, 10).size(), 0u);
}

TEST_F(SearchTest, FullTextNamesNeedEveryTermAndQuoteSafely)
{
    add({entry("/q/say \"hi\" now.txt", 1, 1, QString("Documents")), entry("/q/report-2024.pdf", 1, 2),
         entry("/q/report-2023.pdf", 1, 3), entry("/Q/report-2024.pdf")});
    auto fts = [&](const QStringList& terms, std::optional<QString> group, std::optional<QString> scope) {
        return pathsOf(store->searchFTS(terms, group, scope, 10, "a.path IS NULL, file.path"));
    };
    EXPECT_EQ(fts({"\"hi\""}, std::nullopt, std::nullopt), QStringList{"/q/say \"hi\" now.txt"});
    EXPECT_EQ(fts({"rep", "2024"}, std::nullopt, std::nullopt),
              (QStringList{"/Q/report-2024.pdf", "/q/report-2024.pdf"}));
    EXPECT_EQ(fts({"rep", "2024"}, std::nullopt, QString("/q")), QStringList{"/q/report-2024.pdf"});
    EXPECT_EQ(fts({"now"}, QString("Documents"), std::nullopt), QStringList{"/q/say \"hi\" now.txt"});
    // The order fragment may use the joined analysis: enriched files first.
    EXPECT_EQ(fts({"bea"}, std::nullopt, QString("/lib")).first(), "/lib/beach-trip.jpg");
}

TEST_F(SearchTest, MeaningRankKeepsTheBestInABufferAndSortsThem)
{
    // Five vectors of the query's length with cosines 1, 0.6, 0, 0.8, -1; one of
    // another length; one empty.
    const std::vector<float> q{1, 0, 0};
    const QStringList files{"/lib/beach-trip.jpg", "/lib/dog.png", "/lib/notes.txt", "/lib/50%off.pdf",
                            "/lib/5000 cents.pdf"};
    const std::vector<std::vector<float>> vecs{{2, 0, 0}, {0.6f, 0.8f, 0}, {0, 0, 3}, {0.8f, 0.6f, 0}, {-1, 0, 0}};
    for (int i = 0; i < 5; ++i)
        store->saveEmbedding(files[i], vecs[size_t(i)]);
    store->saveEmbedding("/Lib/beach.txt", {1, 0});
    exec("INSERT INTO embedding(path,dim,vec) VALUES('/lib2/beach.txt',0,x'')");

    const auto top3 = store->semanticRank(q, 3);
    ASSERT_EQ(top3.size(), 3u);
    EXPECT_EQ(top3[0].first, idOf(files[0]));
    EXPECT_FLOAT_EQ(top3[0].second, 1.0f);
    EXPECT_EQ(top3[1].first, idOf(files[3]));
    EXPECT_FLOAT_EQ(top3[1].second, 0.8f);
    EXPECT_EQ(top3[2].first, idOf(files[1]));
    EXPECT_NEAR(top3[2].second, 0.6f, 1e-6);

    // A large limit lists every non-empty vector; another length scores 0.
    const auto all = store->semanticRank(q, 50);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all.back().first, idOf(files[4]));
    bool otherLengthAtZero = false;
    for (const auto& [id, sim] : all)
        otherLengthAtZero |= id == idOf("/Lib/beach.txt") && sim == 0.0f;
    EXPECT_TRUE(otherLengthAtZero);

    EXPECT_TRUE(store->semanticRank({}, 5).empty());
    EXPECT_TRUE(store->semanticRank(q, 0).empty());
}

TEST_F(SearchTest, MeaningRankKeepsTheEarlierOfEqualMinimums)
{
    // Buffer of 2: 0.6 (dog) and 1 (beach-trip); notes.txt arrives with 0.6 too
    // and does not replace the minimum; equal similarities keep buffer order.
    const std::vector<float> q{1, 0};
    store->saveEmbedding("/lib/dog.png", {0.6f, 0.8f});
    store->saveEmbedding("/lib/beach-trip.jpg", {1, 0});
    store->saveEmbedding("/lib/notes.txt", {0.6f, 0.8f});
    const auto top = store->semanticRank(q, 2);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].first, idOf("/lib/beach-trip.jpg"));
    EXPECT_EQ(top[1].first, idOf("/lib/dog.png"));

    const auto three = store->semanticRank(q, 3);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[1].first, idOf("/lib/dog.png"));
    EXPECT_EQ(three[2].first, idOf("/lib/notes.txt"));
}

// The meaning rank keeps the vectors between queries. Every write shows in the
// next query, whether the store's own writers or another connection made it,
// and each similarity is the float a plain loop over the vector gives (ten
// vectors, so most are also scored eight side by side).
TEST_F(SearchTest, MeaningRankFollowsEveryWriteBetweenQueries)
{
    const QStringList files = paths();
    ASSERT_EQ(files.size(), 10);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> uniform(-1, 1);
    auto randomVector = [&] { return std::vector<float>{uniform(rng), uniform(rng), uniform(rng), uniform(rng)}; };
    std::map<QString, std::vector<float>> stored;
    for (const QString& f : files)
        store->saveEmbedding(f, stored[f] = randomVector());
    const std::vector<float> q{0.3f, -0.5f, 0.9f, 0.1f};

    auto plainRanking = [&] {
        float queryNorm = 0;
        for (float x : q)
            queryNorm += x * x;
        queryNorm = std::sqrt(queryNorm);
        std::vector<std::pair<qint64, float>> out;
        for (const auto& [path, v] : stored) {
            float dot = 0, norm = 0;
            for (size_t i = 0; i < v.size(); ++i) {
                dot += q[i] * v[i];
                norm += v[i] * v[i];
            }
            const float denom = queryNorm * std::sqrt(norm);
            out.emplace_back(idOf(path), denom != 0 ? dot / denom : 0);
        }
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        return out;
    };
    auto blobLiteral = [](const std::vector<float>& v) {
        return "x'" + QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size() * sizeof(float))).toHex()
            + "'";
    };

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"as stored", [] {}},
        {"replaced by the store", [&] { store->saveEmbedding(files[0], stored[files[0]] = randomVector()); }},
        {"replaced in place by another connection",
         [&] {
             ASSERT_TRUE(SqliteFile::exec(store->dbPath(), {"UPDATE embedding SET vec = "
                                                                + blobLiteral(stored[files[3]] = randomVector())
                                                                + " WHERE path = '" + files[3] + "'"}));
         }},
        {"file row removed by the store",
         [&] {
             exec("DELETE FROM file WHERE path = '" + files[1] + "'");
             stored.erase(files[1]);
         }},
        {"vector removed by another connection",
         [&] {
             ASSERT_TRUE(SqliteFile::exec(store->dbPath(), {"DELETE FROM embedding WHERE path = '" + files[2] + "'"}));
             stored.erase(files[2]);
         }},
    };
    for (const Step& s : steps) {
        s.change();
        const auto expected = plainRanking(); // ids read before a query could see a change
        EXPECT_EQ(store->semanticRank(q, 50), expected) << s.what;
        EXPECT_EQ(store->semanticRank(q, 50), expected) << s.what << ", asked again";
    }
}

TEST_F(SearchTest, FilesByIdNewestFirst)
{
    EXPECT_TRUE(store->files({}).empty());
    const auto rows = store->files({idOf("/lib/notes.txt"), idOf("/lib/beach-trip.jpg"), 999999});
    EXPECT_EQ(pathsOf(rows), (QStringList{"/lib/beach-trip.jpg", "/lib/notes.txt"}));
}

TEST_F(SearchTest, WhereClauseMatchesEveryWordSomewhere)
{
    const auto [sql, args] = SQLiteStore::whereClause("dog  images", std::nullopt, std::nullopt);
    EXPECT_TRUE(sql.startsWith(" WHERE 1=1 AND ("));
    EXPECT_EQ(args, (QStringList{"%dog%", "dog", "dog", "%dog%", "%dog%", "%images%", "images", "images", "%images%",
                                 "%images%"}));
    auto run = [&](const QString& text, std::optional<QString> group, std::optional<QString> scope) {
        const auto c = SQLiteStore::whereClause(text, group, scope);
        return pathsOf(StoreTestPeer::rows(
            *store, QString("SELECT %1 %2%3 ORDER BY file.path LIMIT 50").arg(SQLiteStore::selectCols, SQLiteStore::fromJoin, c.first),
            c.second, 50));
    };
    // Name, group (any case), entity; extension exactly.
    EXPECT_EQ(run("dog images", std::nullopt, std::nullopt), (QStringList{"/lib/beach-trip.jpg", "/lib/dog.png"}));
    EXPECT_EQ(run("PDF", std::nullopt, std::nullopt), (QStringList{"/lib/50%off.pdf", "/lib/5000 cents.pdf"}));
    EXPECT_EQ(run("pdf 50%", QString("Documents"), QString("/lib")), QStringList{"/lib/50%off.pdf"});
    EXPECT_EQ(run("", QString("Images"), std::nullopt).size(), 2);
    EXPECT_EQ(run("beach", std::nullopt, QString("/lib/my_dir")), QStringList{"/lib/my_dir/x beach.txt"});
}

TEST_F(SearchTest, EnrichFilterBindsExtensionsAndTerms)
{
    add({entry("/e/a.pdf"), entry("/e/b.PDF"), entry("/e/q.p'df"), entry("/e/report.txt")});
    auto run = [&](const QStringList& terms, const QStringList& exts) {
        const auto c = SQLiteStore::enrichWhere(std::nullopt, std::nullopt, terms, std::nullopt, QString("/e"), exts);
        return pathsOf(StoreTestPeer::rows(
            *store, QString("SELECT %1 %2%3 ORDER BY file.path LIMIT 50").arg(SQLiteStore::selectCols, SQLiteStore::fromJoin, c.first),
            c.second, 50));
    };
    EXPECT_EQ(run({}, {"pdf"}), QStringList{"/e/a.pdf"}); // stored extension, exactly
    EXPECT_EQ(run({}, {"p'df"}), QStringList{"/e/q.p'df"});
    EXPECT_EQ(run({}, {"pdf') OR 1=1 --"}), QStringList{});
    EXPECT_EQ(run({"REP"}, {}), QStringList{"/e/report.txt"});
    EXPECT_EQ(run({"txt", "rep"}, {}), QStringList{"/e/report.txt"});

    // The cursor needs both values.
    EXPECT_FALSE(SQLiteStore::enrichWhere(100, std::nullopt, {}, {}, {}, {}).first.contains("file.modified < 100"));
    EXPECT_TRUE(SQLiteStore::enrichWhere(100, 7, {}, {}, {}, {})
                    .first.endsWith(" AND (file.modified < 100 OR (file.modified = 100 AND file.rowid < 7))"));
}

TEST_F(SearchTest, MetaWhereAndMergeUnique)
{
    EXPECT_EQ(SQLiteStore::metaWhere(std::nullopt), (SQLiteStore::Clause{" WHERE is_dir=0 AND is_package=0", {}}));
    EXPECT_EQ(SQLiteStore::metaWhere(QString("Images")),
              (SQLiteStore::Clause{" WHERE +is_dir=0 AND is_package=0 AND grp = ?", {"Images"}}));

    const struct {
        QStringList a, b, merged;
    } cases[] = {
        {{"Beach", "sun"}, {"beach", "", "Dog"}, {"Beach", "sun", "Dog"}},
        {{"", "x", "X"}, {}, {"x"}},
        {{}, {"b", "B", "a"}, {"b", "a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SQLiteStore::mergeUnique(c.a, c.b), c.merged);
}
