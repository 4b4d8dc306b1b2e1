// The nominated files' vectors read from their small 8-bit copies: the
// meaning search answers exactly as the floats do (the same paths in the same
// order with the same similarities), in an index with the copies, in one
// written before them and in one where only some vectors have theirs; and a
// vector another connection writes is seen by the next call.
#include "Model/Store/SQLiteStore.h"
#include "Platform/QuantisedVector.h"
#include "Platform/SensitivePaths.h"
#include "tests/mcp-server/ServerHarness.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

struct CopyHit {
    QString path;
    float similarity = 0;
    bool operator==(const CopyHit& o) const { return path == o.path && similarity == o.similarity; }
};

std::ostream& operator<<(std::ostream& os, const CopyHit& h) { return os << h.path.toStdString() << " " << h.similarity; }

// Every nominated vector read as floats now and scored with McpServer::cosine,
// equal scores in path order, sensitive paths left out.
std::vector<CopyHit> floatRankingOf(const QString& query, size_t limit)
{
    const auto store = MCPStore::init();
    const std::vector<MCPStore::EmbeddingRecord> records = store->allowlistedEmbeddings();
    const std::vector<float> q = SentenceEmbedding::shared().vector(query);
    std::vector<float> scores;
    for (const auto& r : records)
        scores.push_back(McpServer::cosine(q, r.vect));
    std::vector<size_t> order(records.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return scores[a] > scores[b]; });
    std::vector<CopyHit> out;
    for (const size_t i : order)
        if (out.size() < limit && !SensitivePaths::isSensitive(records[i].path))
            out.push_back({records[i].path, scores[i]});
    return out;
}

std::vector<CopyHit> searchOf(ServerHarness& h, const QString& query, int limit)
{
    std::vector<CopyHit> out;
    const QJsonObject o = h.json("semantic_search", {{"query", query}, {"limit", limit}}).toObject();
    for (const auto& v : o.value("results").toArray())
        out.push_back({v.toObject().value("path").toString(), float(v.toObject().value("similarity").toDouble())});
    return out;
}

// `v` moved a hair: another vector, as likely as `v` to be first.
std::vector<float> near(std::vector<float> v)
{
    v[3] += 1e-4f;
    return v;
}

enum class CopyLayout { floatsOnly, smallCopies, someWithout };

// 300 nominated files: sentences repeated (equal scores), and a crowd of
// vectors a hair apart around the query's own, closer together than the
// copies' step, so the copies alone cannot order them; one of another
// length and one in a sensitive place.
void fillCopies(ServerHarness& h, CopyLayout layout, const QString& query)
{
    const QStringList texts = {"Invoice for consulting services", "Summer holiday at the beach",
                               "Unpaid water bill from the council", "Recipe for apple pie",
                               "Minutes of the board meeting"};
    const std::vector<float> near = SentenceEmbedding::shared().vector(query);
    SQLiteStore app(h.home.dataHome());
    for (int i = 0; i < 300; ++i) {
        const QString path = QStringLiteral("/s/f%1.txt").arg(i, 3, 10, QLatin1Char('0'));
        h.index.file(path);
        h.index.nominate(path);
        std::vector<float> v;
        if (i % 3 == 0) {
            v = near;
            v[size_t(i) % v.size()] += float(i) * 1e-5f;
            v[(size_t(i) * 7 + 1) % v.size()] -= float(300 - i) * 1e-5f;
        } else {
            v = SentenceEmbedding::shared().storedVector(texts[i % texts.size()]);
        }
        if (layout == CopyLayout::floatsOnly || (layout == CopyLayout::someWithout && i % 17 == 0))
            h.index.run("INSERT OR REPLACE INTO embedding(path, dim, vec) VALUES(?,?,?)",
                        {path, qint64(v.size()), SentenceEmbedding::toBlob(v)});
        else
            app.saveEmbedding(path, v);
    }
    h.index.file("/s/short.txt");
    h.index.nominate("/s/short.txt");
    app.saveEmbedding("/s/short.txt", {0.5f, 0.5f, 0.5f});
    h.index.file("/s/.ssh/key.txt");
    h.index.nominate("/s/.ssh/key.txt");
    app.saveEmbedding("/s/.ssh/key.txt", near);
}

} // namespace

TEST(McpSmallCopies, AnswersEqualTheFloatsInEveryLayout)
{
    const QString query = "unpaid electricity bill";
    struct Case {
        const char* what;
        CopyLayout layout;
        bool quantised;
    };
    for (const Case& c : {Case{"written before the copies", CopyLayout::floatsOnly, false},
                          Case{"with the copies", CopyLayout::smallCopies, true},
                          Case{"some vectors without theirs", CopyLayout::someWithout, true}}) {
        SCOPED_TRACE(c.what);
        ServerHarness h;
        fillCopies(h, c.layout, query);
        EXPECT_EQ(MCPStore::init()->allowlistedVectors()->quantised, c.quantised);
        for (const int limit : {1, 3, 10, 1000})
            for (const QString& q : {query, QString("holiday at the beach"), QString("apple pie")})
                EXPECT_EQ(searchOf(h, q, limit), floatRankingOf(q, size_t(limit))) << q.toStdString() << " " << limit;
        EXPECT_EQ(searchOf(h, query, 1000).size(), 301u); // all but the sensitive one
    }
}

TEST(McpSmallCopies, AVectorAnotherConnectionWritesIsSeenByTheNextCall)
{
    const QString query = "unpaid electricity bill";
    ServerHarness h;
    fillCopies(h, CopyLayout::smallCopies, query);
    ASSERT_EQ(searchOf(h, query, 5), floatRankingOf(query, 5));

    // A few vectors the app replaced are taken into the kept set in place;
    // anything else makes the set be read again.
    struct Step {
        const char* what;
        std::function<void(SQLiteStore&)> write;
        QString top;
        bool readsAgain;
    };
    const std::vector<float> exact = SentenceEmbedding::shared().vector(query);
    const std::vector<Step> steps = {
        {"the app replaces a vector with the query's own",
         [&](SQLiteStore& app) { app.saveEmbedding("/s/f001.txt", exact); }, "/s/f001.txt", false},
        {"the app writes a vector of a file not shared",
         [&](SQLiteStore& app) {
             h.index.file("/s/private.txt");
             app.saveEmbedding("/s/private.txt", exact);
         },
         "/s/f001.txt", false},
        {"another writer replaces it without a copy",
         [&](SQLiteStore&) {
             h.index.run("UPDATE embedding SET vec = ? WHERE path = '/s/f001.txt'",
                         {SentenceEmbedding::toBlob(SentenceEmbedding::shared().storedVector("apple pie"))});
         },
         "", true},
        {"the app adds a file's vector",
         [&](SQLiteStore& app) {
             h.index.file("/s/new.txt");
             h.index.nominate("/s/new.txt");
             app.saveEmbedding("/s/new.txt", exact);
         },
         "/s/new.txt", true},
        {"the app replaces that vector", [&](SQLiteStore& app) { app.saveEmbedding("/s/new.txt", near(exact)); },
         "/s/new.txt", false},
        {"a vector removed", [&](SQLiteStore&) { h.index.run("DELETE FROM embedding WHERE path = '/s/new.txt'"); },
         "", true},
    };
    SQLiteStore app(h.home.dataHome());
    // The server's own store, watched from here.
    auto own = MCPStore::init();
    const MCPStore* store = own.get();
    h.server = std::make_unique<McpServer>(std::move(own), &SentenceEmbedding::shared(), [](const QByteArray&) {});
    const auto reads = [&] { return store->allowlistedVectors()->reads; };
    for (const Step& s : steps) {
        const quint64 before = reads();
        // A set a call still holds stays as it was, whatever the next call
        // reads or refreshes meanwhile.
        const std::shared_ptr<const MCPStore::VectorSet> held = store->allowlistedVectors();
        const std::vector<QString> heldPaths = held->paths;
        const std::vector<float> heldBounds = held->small.upperBounds(exact);
        s.write(app);
        const std::vector<CopyHit> got = searchOf(h, query, 5);
        EXPECT_EQ(held->paths, heldPaths) << s.what;
        EXPECT_EQ(held->small.upperBounds(exact), heldBounds) << s.what;
        EXPECT_EQ(reads(), before + (s.readsAgain ? 1 : 0)) << s.what;
        EXPECT_EQ(got, floatRankingOf(query, 5)) << s.what;
        if (!s.top.isEmpty() && !got.empty())
            EXPECT_EQ(got.front().path, s.top) << s.what;
        EXPECT_NE(std::find_if(got.begin(), got.end(), [](const CopyHit& x) { return x.path == "/s/f001.txt"; }) == got.end(),
                  s.top == "/s/f001.txt")
            << s.what;
    }
    // A changed vector's copy goes with the change, whoever made it.
    EXPECT_EQ(MCPStore::init()->scalar("SELECT COUNT(*) FROM embedding_q8 WHERE path IN ('/s/f001.txt', '/s/new.txt')"), 0);
}

// The small copy: a step and a length, and a byte a value within half a
// step of the float; none for an empty vector or one with a value that is
// not a number.
TEST(McpSmallCopies, ACopyIsWithinHalfAStepOfItsFloats)
{
    const std::vector<float> v = SentenceEmbedding::shared().storedVector("Invoice for consulting services");
    const QByteArray blob = QuantisedVector::encode(v);
    const auto view = QuantisedVector::view(blob.constData(), blob.size());
    ASSERT_TRUE(view);
    ASSERT_EQ(view->size, v.size());
    float largest = 0;
    double squares = 0;
    for (const float x : v) {
        largest = std::max(largest, std::fabs(x));
        squares += double(x) * x;
    }
    EXPECT_FLOAT_EQ(view->step, largest / 127);
    EXPECT_FLOAT_EQ(view->length, float(std::sqrt(squares)));
    for (size_t j = 0; j < v.size(); ++j)
        EXPECT_LE(std::fabs(v[j] - view->step * float(view->values[j])), view->step / 2 * 1.0001f) << j;
    EXPECT_TRUE(QuantisedVector::encode(std::vector<float>{}).isEmpty());
    EXPECT_TRUE(QuantisedVector::encode({1.0f, std::nanf(""), 0.5f}).isEmpty());
    EXPECT_TRUE(QuantisedVector::encode({1.0f, INFINITY}).isEmpty());
    const QByteArray zeros = QuantisedVector::encode({0.0f, 0.0f});
    ASSERT_TRUE(QuantisedVector::view(zeros.constData(), zeros.size()));
    EXPECT_EQ(QuantisedVector::view(zeros.constData(), zeros.size())->step, 0.0f);
    EXPECT_FALSE(QuantisedVector::view(blob.constData(), 8));
}
