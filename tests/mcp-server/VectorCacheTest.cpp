// The file vectors korvane-mcp keeps between calls: the meaning tools answer
// exactly as a fresh read of the index would, also after another process
// added, replaced or removed vectors and nominations between two calls.
#include "Platform/SensitivePaths.h"
#include "tests/mcp-server/ServerHarness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <thread>

namespace {

struct Hit {
    QString path;
    float similarity = 0;
    bool operator==(const Hit& o) const { return path == o.path && similarity == o.similarity; }
};

std::ostream& operator<<(std::ostream& os, const Hit& h)
{
    return os << h.path.toStdString() << " " << h.similarity;
}

// The ranking from a fresh connection that keeps nothing: every vector read
// now, scored with McpServer::cosine, equal scores in the store's order.
std::vector<Hit> freshRanking(const std::function<std::vector<MCPStore::EmbeddingRecord>(const MCPStore&)>& read,
                              const QString& query, size_t limit)
{
    const auto store = MCPStore::init();
    const std::vector<MCPStore::EmbeddingRecord> records = read(*store);
    const std::vector<float> q = SentenceEmbedding::shared().vector(query);
    std::vector<size_t> order(records.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::vector<float> scores;
    for (const auto& r : records)
        scores.push_back(McpServer::cosine(q, r.vect));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return scores[a] > scores[b]; });
    std::vector<Hit> out;
    for (const size_t i : order) {
        if (out.size() >= limit)
            break;
        if (!SensitivePaths::isSensitive(records[i].path))
            out.push_back({records[i].path, scores[i]});
    }
    return out;
}

std::vector<Hit> freshAllowlisted(const QString& query, size_t limit)
{
    return freshRanking([](const MCPStore& s) { return s.allowlistedEmbeddings(); }, query, limit);
}

std::vector<Hit> hitsOf(const QJsonArray& items, const char* scoreKey = "similarity")
{
    std::vector<Hit> out;
    for (const auto& v : items) {
        const QJsonObject o = v.toObject();
        out.push_back({o.value("path").toString(), float(o.value(scoreKey).toDouble())});
    }
    return out;
}

QByteArray vectorBlob(const QString& text) { return SentenceEmbedding::toBlob(SentenceEmbedding::shared().vector(text)); }

} // namespace

TEST(McpVectorCache, MeaningSearchFollowsChangesAnotherProcessMakesBetweenCalls)
{
    TempHome home;
    IndexFixture index(home);
    const QString query = "unpaid bill payment";
    for (const auto& [path, text] : std::vector<std::pair<QString, QString>>{
             {"/c/invoice.txt", "Invoice for consulting services, payment due within thirty days"},
             {"/c/holiday.txt", "Photos from our summer holiday at the beach"},
             {"/c/car.txt", "Car repair at the garage, new brakes and tyres"}}) {
        index.file(path);
        index.embed(path, text);
        index.nominate(path);
    }
    LiveMcp mcp; // the real helper, a process of its own
    auto answer = [&] {
        const ToolText t = toolText(mcp.callTool("semantic_search", {{"query", query}, {"limit", 10}}));
        EXPECT_FALSE(t.isError) << t.text.toStdString();
        return hitsOf(QJsonDocument::fromJson(t.text.toUtf8()).object().value("results").toArray());
    };

    struct Step {
        const char* what;
        std::function<void()> change;
        QString top;         // the expected first hit
        qsizetype count;     // the expected number of hits
    };
    const std::vector<Step> steps = {
        {"as indexed", [] {}, "/c/invoice.txt", 3},
        {"a vector and its nomination added",
         [&] {
             index.file("/c/bill.txt");
             index.run("INSERT INTO embedding(path, dim, vec) VALUES('/c/bill.txt', 512, ?)", {vectorBlob(query)});
             index.nominate("/c/bill.txt");
         },
         "/c/bill.txt", 4},
        {"a vector replaced in place (same row, same length)",
         [&] {
             index.run("UPDATE embedding SET vec = ? WHERE path = '/c/bill.txt'",
                       {vectorBlob("Sunny beach holiday photos by the sea")});
         },
         "/c/invoice.txt", 4},
        {"a vector removed", [&] { index.run("DELETE FROM embedding WHERE path = '/c/invoice.txt'"); }, "", 3},
        {"a nomination removed", [&] { index.run("DELETE FROM mcp_exposure WHERE path = '/c/holiday.txt'"); }, "",
         2},
        {"a nomination added again", [&] { index.nominate("/c/holiday.txt"); }, "", 3},
    };
    for (const Step& s : steps) {
        s.change();
        const std::vector<Hit> got = answer();
        EXPECT_EQ(got, freshAllowlisted(query, 10)) << s.what;
        EXPECT_EQ(qsizetype(got.size()), s.count) << s.what;
        if (!s.top.isEmpty() && !got.empty())
            EXPECT_EQ(got.front().path, s.top) << s.what;
        // The same question again, with nothing changed but the audit row the
        // first one wrote, answers the same.
        EXPECT_EQ(answer(), got) << s.what;
    }
    EXPECT_EQ(index.auditRows().size(), qsizetype(2 * steps.size()));
}

// Scores come out as the same floats McpServer::cosine gives, whatever the
// number of vectors (they are scored eight at a time), with vectors of another
// length scoring 0, equal scores in the store's order and sensitive paths
// skipped even when they rank first and the limit is small.
TEST(McpVectorCache, ScoresAndOrderEqualAFreshReadForEveryLimit)
{
    ServerHarness h;
    const QStringList texts = {"Invoice for consulting services", "Summer holiday at the beach",
                               "Car repair at the garage",       "Unpaid bill for the electricity",
                               "Minutes of the board meeting",   "Recipe for apple pie"};
    for (int i = 0; i < 21; ++i) {
        const QString path = QStringLiteral("/v/f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        h.index.file(path);
        h.index.embed(path, texts[i % texts.size()]); // every text three or four times: equal scores
        h.index.nominate(path);
    }
    h.index.file("/v/short.txt");
    h.index.run("INSERT INTO embedding(path, dim, vec) VALUES('/v/short.txt', 3, ?)",
                {SentenceEmbedding::toBlob({0.5f, 0.5f, 0.5f})});
    h.index.nominate("/v/short.txt");
    h.index.file("/v/.ssh/bill.txt");
    h.index.embed("/v/.ssh/bill.txt", "unpaid bill");
    h.index.nominate("/v/.ssh/bill.txt");

    for (const int limit : {1, 4, 1000}) {
        const QJsonObject answer = h.json("semantic_search", {{"query", "unpaid bill"}, {"limit", limit}}).toObject();
        EXPECT_EQ(hitsOf(answer.value("results").toArray()), freshAllowlisted("unpaid bill", size_t(limit)))
            << "limit " << limit;
    }
    const QJsonArray all =
        h.json("semantic_search", {{"query", "unpaid bill"}, {"limit", 1000}}).toObject().value("results").toArray();
    EXPECT_EQ(all.size(), 22); // every nominated file but the sensitive one

    // The whole-library vectors are kept apart from the nominated ones.
    h.marker("mcp.librarymeta", true);
    h.index.run("DELETE FROM mcp_exposure");
    const QJsonArray passages =
        h.json("ask_korvane", {{"question", "unpaid electricity"}, {"limit", 5}}).toObject().value("passages").toArray();
    const auto library = freshRanking([](const MCPStore& s) { return s.libraryEmbeddings(); }, "unpaid electricity", 5);
    EXPECT_EQ(hitsOf(passages), library);
}

// The kept vectors are read again when vectors or nominations changed, and
// only then: another helper's audit row, a scan's file rows or an analysis do
// not make 100,000s of vectors be read again. An index without the change
// counts reads again after any commit, as before.
TEST(McpVectorCache, OnlyChangesOfVectorsOrNominationsReadThemAgain)
{
    for (const bool counted : {true, false}) {
        SCOPED_TRACE(counted ? "with change counts" : "an index without them");
        TempHome home;
        IndexFixture index(home);
        if (!counted) {
            for (const char* table : {"embedding", "mcp_exposure", "file", "analysis"})
                for (const char* event : {"insert", "update", "delete"})
                    index.run(QStringLiteral("DROP TRIGGER %1_count_%2").arg(table, event));
            index.run("DROP TABLE change_count");
        }
        for (const QString& p : {QString("/k/a.txt"), QString("/k/b.txt")}) {
            index.file(p);
            index.embed(p, "text of " + p);
            index.nominate(p);
        }
        const auto store = MCPStore::init();
        const auto otherHelper = MCPStore::init();
        const auto fresh = [](const std::vector<MCPStore::EmbeddingRecord>& records) {
            std::vector<QString> out;
            for (const auto& r : records)
                out.push_back(r.path);
            return out;
        };

        struct Step {
            const char* what;
            std::function<void()> change;
            bool readsAgain;
        };
        const std::vector<Step> steps = {
            {"nothing", [] {}, false},
            {"another helper's audit row", [&] { otherHelper->audit("read", "/k/a.txt", "ok", "ok"); }, !counted},
            {"a file row", [&] { index.file("/k/c.txt"); }, !counted},
            {"an analysis", [&] { index.analysis("/k/a.txt", "summary"); }, !counted},
            {"this helper's audit row", [&] { store->audit("read", "/k/a.txt", "ok", "ok"); }, false},
            {"a vector added", [&] { index.embed("/k/c.txt", "text of c"); }, true},
            {"a vector replaced", [&] { index.embed("/k/c.txt", "other text of c"); }, true},
            {"a nomination added", [&] { index.nominate("/k/c.txt"); }, true},
            {"a nomination's content turned off", [&] { index.nominate("/k/c.txt", false); }, true},
            {"a vector removed", [&] { index.run("DELETE FROM embedding WHERE path = '/k/a.txt'"); }, true},
            {"a nomination removed", [&] { index.run("DELETE FROM mcp_exposure WHERE path = '/k/b.txt'"); }, true},
        };
        quint64 reads = store->allowlistedVectors()->reads;
        for (const Step& s : steps) {
            s.change();
            const std::shared_ptr<const MCPStore::VectorSet> held = store->allowlistedVectors();
            const MCPStore::VectorSet& set = *held;
            EXPECT_EQ(set.reads, reads + (s.readsAgain ? 1 : 0)) << s.what;
            reads = set.reads;
            EXPECT_EQ(set.paths, fresh(store->allowlistedEmbeddings())) << s.what;
        }
    }
}

// Once initialize is answered the nominated vectors are read on a thread of
// their own; a meaning search asked at once waits for that read rather than
// making its own, and answers as a fresh read does. Two threads asking at
// once make one read, and both get the whole set.
TEST(McpVectorCache, TheReadBegunAfterInitializeServesTheFirstMeaningSearch)
{
    ServerHarness h;
    const QStringList texts = {"Invoice for consulting services", "Summer holiday at the beach",
                               "Unpaid bill for the electricity", "Recipe for apple pie"};
    for (int i = 0; i < 400; ++i) {
        const QString path = QStringLiteral("/w/f%1.txt").arg(i, 3, 10, QLatin1Char('0'));
        h.index.file(path);
        h.index.embed(path, texts[i % texts.size()] + QStringLiteral(" number %1").arg(i));
        h.index.nominate(path);
    }
    h.start();
    h.server->handleLine(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
    ASSERT_EQ(h.lines.size(), 1u);
    const QJsonObject answer = h.json("semantic_search", {{"query", "unpaid bill"}, {"limit", 7}}).toObject();
    EXPECT_EQ(hitsOf(answer.value("results").toArray()), freshAllowlisted("unpaid bill", 7));
    h.server.reset(); // ends at once, whatever the read is doing

    for (int round = 0; round < 5; ++round) {
        const auto store = MCPStore::init();
        quint64 readsThere = 0;
        size_t sizeThere = 0;
        std::thread there([&] {
            const std::shared_ptr<const MCPStore::VectorSet> held = store->allowlistedVectors();
            const MCPStore::VectorSet& set = *held;
            readsThere = set.reads;
            sizeThere = set.paths.size();
        });
        const std::shared_ptr<const MCPStore::VectorSet> held = store->allowlistedVectors();
        const MCPStore::VectorSet& set = *held;
        const quint64 readsHere = set.reads;
        const size_t sizeHere = set.paths.size();
        there.join();
        EXPECT_EQ(readsHere, 1u);
        EXPECT_EQ(readsThere, 1u);
        EXPECT_EQ(sizeHere, 400u);
        EXPECT_EQ(sizeThere, 400u);
    }
}

// A large set is read in runs on several connections at once; put together
// it is the set one scan gives, in that scan's order, vectors of any length.
TEST(McpVectorCache, ALargeSetReadInRunsEqualsOneScan)
{
    ServerHarness h;
    // 50,000 vectors (random bits, compared as bytes), nominated in the
    // reverse of their order, a few with another length.
    h.index.run("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49999) "
                "INSERT INTO embedding(path, dim, vec) SELECT printf('/r/f%05d.txt', i), 3, "
                "CASE WHEN i % 997 = 0 THEN x'0000803F' ELSE x'0000803F00000040' || randomblob(4) END FROM n");
    h.index.run("WITH RECURSIVE n(i) AS (SELECT 49999 UNION ALL SELECT i - 1 FROM n WHERE i > 0) "
                "INSERT INTO mcp_exposure(path, allow_content, created_at) SELECT printf('/r/f%05d.txt', i), 1, 0 "
                "FROM n WHERE i % 5 <> 3");
    const auto store = MCPStore::init();
    const std::vector<MCPStore::EmbeddingRecord> scan = store->allowlistedEmbeddings();
    const std::shared_ptr<const MCPStore::VectorSet> held = store->allowlistedVectors();
    const MCPStore::VectorSet& set = *held;
    ASSERT_EQ(scan.size(), 40000u);
    ASSERT_EQ(set.paths.size(), scan.size());
    size_t same = 0;
    for (size_t i = 0; i < scan.size(); ++i)
        if (set.paths[i] == scan[i].path && set.vectors.length(i) == scan[i].vect.size()
            && std::memcmp(scan[i].vect.data(), set.vectors.vector(i), scan[i].vect.size() * sizeof(float)) == 0)
            ++same;
    EXPECT_EQ(same, scan.size());
    EXPECT_EQ(store->libraryVectors()->paths.size(), 50000u);
}
