// The small copies of the file vectors: written with every vector the app
// saves, dropped with any change of a vector whoever makes it, and made once
// for an index written before them.
#include "Platform/QuantisedVector.h"
#include "Platform/SentenceEmbedding.h"
#include "tests/Store/StoreFixture.h"

#include <cmath>

namespace {

std::vector<float> sample(int i)
{
    std::vector<float> v(8);
    for (size_t j = 0; j < v.size(); ++j)
        v[j] = std::sin(float(i * 13 + int(j)));
    return v;
}

QString hexOf(const QByteArray& b) { return QString::fromLatin1(b.toHex().toUpper()); }

} // namespace

class StoreSmallVectors : public StoreTest {};

TEST_F(StoreSmallVectors, EverySavedVectorHasItsCopyAndAChangeDropsIt)
{
    store->saveEmbedding("/a.txt", sample(1));
    EXPECT_EQ(text("SELECT hex(q) FROM embedding_q8 WHERE path = '/a.txt'"), hexOf(QuantisedVector::encode(sample(1))));
    store->saveEmbedding("/a.txt", sample(2));
    EXPECT_EQ(text("SELECT hex(q) FROM embedding_q8 WHERE path = '/a.txt'"), hexOf(QuantisedVector::encode(sample(2))));
    // Another writer's change, without a copy of its own.
    for (const char* change : {"UPDATE embedding SET vec = x'0000803F' WHERE path = '/a.txt'",
                               "INSERT OR REPLACE INTO embedding(path, dim, vec) VALUES('/a.txt', 1, x'0000803F')",
                               "DELETE FROM embedding WHERE path = '/a.txt'"}) {
        store->saveEmbedding("/a.txt", sample(3));
        ASSERT_EQ(count("SELECT COUNT(*) FROM embedding_q8"), 1);
        exec(change);
        EXPECT_EQ(count("SELECT COUNT(*) FROM embedding_q8"), 0) << change;
    }
}

TEST_F(StoreSmallVectors, AnIndexFromBeforeTheCopiesGetsThemOnce)
{
    EXPECT_EQ(store->fillSmallVectorCopies(), 0); // a new index: marked as having them all
    // As an earlier version wrote them: the floats alone, more than one batch.
    exec("DELETE FROM meta WHERE key = 'embedding_q8_filled'");
    for (int i = 0; i < 2300; ++i) {
        const QByteArray blob = SentenceEmbedding::toBlob(sample(i));
        exec(QStringLiteral("INSERT INTO embedding(path, dim, vec) VALUES('/old/%1.txt', 8, x'%2')")
                 .arg(i)
                 .arg(QString::fromLatin1(blob.toHex())));
    }
    exec("INSERT INTO embedding(path, dim, vec) VALUES('/old/nan.txt', 2, x'0000C07F0000803F')"); // a NaN
    exec("INSERT INTO embedding(path, dim, vec) VALUES('/old/empty.txt', 0, x'')");
    store->saveEmbedding("/new.txt", sample(9999)); // already has its copy

    EXPECT_EQ(store->fillSmallVectorCopies(), 2300);
    EXPECT_EQ(count("SELECT COUNT(*) FROM embedding_q8"), 2301);
    EXPECT_EQ(count("SELECT COUNT(*) FROM embedding_q8 WHERE path IN ('/old/nan.txt', '/old/empty.txt')"), 0);
    for (const int i : {0, 1999, 2000, 2299})
        EXPECT_EQ(text(QStringLiteral("SELECT hex(q) FROM embedding_q8 WHERE path = '/old/%1.txt'").arg(i)),
                  hexOf(QuantisedVector::encode(sample(i))))
            << i;
    EXPECT_EQ(text("SELECT value FROM meta WHERE key = 'embedding_q8_filled'"), "1");
    // Once marked, it is not looked for again.
    exec("DELETE FROM embedding_q8 WHERE path = '/old/5.txt'");
    EXPECT_EQ(store->fillSmallVectorCopies(), 0);
}
