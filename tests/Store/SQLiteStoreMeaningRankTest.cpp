// The meaning rank over many vectors: scored on several threads with the same
// floats as one thread gives, and the best `limit` chosen exactly as a buffer
// of slots chooses them (ties included).
#include "tests/Store/StoreFixture.h"

#include "Platform/KeptVectors.h"

#include <QByteArray>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The selection the meaning rank has always made: the first `limit` rows fill
// a buffer; a later row replaces the first slot holding the lowest similarity
// when it is strictly higher; the buffer is then sorted stably, highest first.
std::vector<std::pair<qint64, float>> bufferSelection(const std::vector<qint64>& ids, const std::vector<float>& cosines,
                                                      int limit)
{
    std::vector<std::pair<qint64, float>> best;
    const size_t cap = limit > 0 ? size_t(limit) : 0;
    for (size_t row = 0; row < ids.size(); ++row) {
        const float similarity = std::isnan(cosines[row]) ? 0 : cosines[row];
        if (best.size() < cap) {
            best.emplace_back(ids[row], similarity);
            continue;
        }
        if (cap == 0)
            continue;
        size_t lowest = 0;
        for (size_t i = 1; i < best.size(); ++i)
            if (best[i].second < best[lowest].second)
                lowest = i;
        if (similarity > best[lowest].second)
            best[lowest] = {ids[row], similarity};
    }
    std::stable_sort(best.begin(), best.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return best;
}

QString hexOfFloats(const std::vector<float>& v)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size() * sizeof(float))).toHex());
}

} // namespace

TEST(KeptVectorsThreads, EverySplitGivesTheFloatsOfAPlainLoop)
{
    // More vectors than one thread takes, some of another length or empty, so
    // runs of eight are broken inside and across the threads' shares; lengths
    // with and without a remainder of eight.
    for (const size_t dim : {size_t(16), size_t(13)}) {
        std::mt19937 rng(7);
        std::normal_distribution<float> d;
        KeptVectors kept;
        const size_t count = 5 * KeptVectors::kVectorsPerThread + 13;
        for (size_t i = 0; i < count; ++i) {
            const size_t n = i % 997 == 5 ? dim - 1 : (i % 4099 == 17 ? 0 : dim);
            std::vector<float> v(n);
            for (float& x : v)
                x = d(rng);
            if (i == 40000)
                std::fill(v.begin(), v.end(), 0.0f); // zero length: scores 0
            kept.append(v.data(), v.size());
        }
        std::vector<float> q(dim);
        for (float& x : q)
            x = d(rng);

        // Each score is the float a plain loop over that one vector gives.
        float queryNorm = 0;
        for (float x : q)
            queryNorm += x * x;
        queryNorm = std::sqrt(queryNorm);
        std::vector<float> plain(count);
        std::vector<float> plainDots(count);
        for (size_t i = 0; i < count; ++i) {
            float dot = 0;
            float squares = 0;
            const float* v = kept.vector(i);
            for (size_t j = 0; j < kept.length(i); ++j) {
                dot += q[j] * v[j];
                squares += v[j] * v[j];
            }
            const float den = queryNorm * std::sqrt(squares);
            plainDots[i] = kept.length(i) == dim ? dot : 0;
            plain[i] = kept.length(i) != dim || den == 0 ? 0 : dot / den;
        }
        EXPECT_TRUE(sameBits(kept.cosines(q), plain)) << dim;
        for (unsigned threads : {0u, 1u, 2u, 3u, 7u, 64u})
            EXPECT_TRUE(sameBits(kept.cosines(q, threads), plain)) << dim << ", " << threads << " threads";
        EXPECT_TRUE(sameBits(kept.dots(q), plainDots)) << dim;
        EXPECT_TRUE(sameBits(kept.dots(q, 5), plainDots)) << dim;
    }
}

// 20,000 vectors drawn from six patterns (so most similarities tie), one NaN
// vector and one zero vector: for every limit the rank keeps the rows and the
// order of the buffer selection.
TEST_F(StoreTest, MeaningRankKeepsTheBufferChoiceAmongManyTies)
{
    const std::vector<std::vector<float>> patterns = {
        {1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.25f, 0, 1, 0}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QString pick = QStringLiteral("CASE i % 6");
    for (size_t p = 0; p < patterns.size(); ++p)
        pick += QStringLiteral(" WHEN %1 THEN x'%2'").arg(p).arg(hexOfFloats(patterns[p]));
    pick += QStringLiteral(" END");
    ASSERT_TRUE(SqliteFile::exec(
        store->dbPath(),
        {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                        "INSERT INTO file(path, name, ext, size, modified, is_dir) "
                        "SELECT '/m/f' || i, 'f' || i, '', 1, i, 0 FROM n"),
         QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                        "INSERT INTO embedding(path, dim, vec) SELECT '/m/f' || i, 4, %1 FROM n")
             .arg(pick),
         QStringLiteral("UPDATE embedding SET vec = x'%1' WHERE path = '/m/f777'").arg(hexOfFloats({nan, nan, nan, nan})),
         QStringLiteral("UPDATE embedding SET vec = x'%1' WHERE path = '/m/f778'").arg(hexOfFloats({0, 0, 0, 0}))}));

    // The rows in the order the rank reads them, scored on one thread.
    const QString read = QStringLiteral("SELECT f.rowid, hex(e.vec) FROM embedding e JOIN file f ON f.path = e.path");
    const QStringList ids = SqliteFile::queryColumn(store->dbPath(), read, 0);
    const QStringList blobs = SqliteFile::queryColumn(store->dbPath(), read, 1);
    ASSERT_EQ(ids.size(), 20000);
    std::vector<qint64> rowIds;
    KeptVectors kept;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        rowIds.push_back(ids[i].toLongLong());
        const QByteArray blob = QByteArray::fromHex(blobs[i].toLatin1());
        kept.append(reinterpret_cast<const float*>(blob.constData()), size_t(blob.size()) / sizeof(float));
    }
    const std::vector<float> q{0.9f, 0.3f, 0.1f, 0};
    const std::vector<float> cosines = kept.cosines(q, 1);

    for (int limit : {1, 5, 300, 3333, 7000, 20000, 25000}) {
        const auto got = store->semanticRank(q, limit);
        EXPECT_EQ(got, bufferSelection(rowIds, cosines, limit)) << "limit " << limit;
    }
}
