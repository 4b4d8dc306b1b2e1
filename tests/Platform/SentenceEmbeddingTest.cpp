// The on-device sentence embedding shared by enrichment and korvane-mcp:
// 512 unit-length floats, the same bytes for the same text, and texts of like
// meaning closer than unrelated ones.
#include "Platform/SentenceEmbedding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

namespace {

double similarity(const QString& a, const QString& b)
{
    const auto va = SentenceEmbedding::shared().vector(a);
    const auto vb = SentenceEmbedding::shared().vector(b);
    double dot = 0;
    for (size_t i = 0; i < va.size() && i < vb.size(); ++i)
        dot += double(va[i]) * double(vb[i]);
    return dot;
}

} // namespace

TEST(SentenceEmbedding, VectorsAre512UnitFloatsAndTheSameBytesForTheSameText)
{
    ASSERT_TRUE(SentenceEmbedding::shared().isInstalled());
    const QString text = "Quarterly invoices for the consulting work in Zürich, 2023";
    const auto v = SentenceEmbedding::shared().vector(text);
    ASSERT_EQ(v.size(), 512u);
    double norm = 0;
    for (const float x : v)
        norm += double(x) * double(x);
    EXPECT_NEAR(norm, 1.0, 1e-5);

    SentenceEmbedding other; // a second instance, as in the other program
    EXPECT_EQ(SentenceEmbedding::toBlob(other.vector(text)), SentenceEmbedding::toBlob(v));
    EXPECT_EQ(SentenceEmbedding::shared().vector("QUARTERLY invoices for the consulting work in Zurich 2023"), v);

    // Many threads at once give the same bytes as one.
    QStringList texts;
    for (int i = 0; i < 64; ++i)
        texts << QStringLiteral("document number %1 about gardens and invoices").arg(i % 8);
    const QList<QByteArray> parallel = QtConcurrent::blockingMapped(
        texts, [](const QString& t) { return SentenceEmbedding::toBlob(SentenceEmbedding::shared().vector(t)); });
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(parallel[i], SentenceEmbedding::toBlob(other.vector(texts[i])));
}

TEST(SentenceEmbedding, TextsWithoutWordsOrWithoutWordNetHaveNoVector)
{
    EXPECT_TRUE(SentenceEmbedding::shared().vector("").empty());
    EXPECT_TRUE(SentenceEmbedding::shared().vector(" ,.;!? — ").empty());
    EXPECT_EQ(SentenceEmbedding::shared().vector("the of and").size(), 512u); // only function words still count
    EXPECT_EQ(SentenceEmbedding::shared().vector("Xqzvbnarp").size(), 512u);  // unknown to WordNet

    QTemporaryDir empty;
    SentenceEmbedding missing(empty.path());
    EXPECT_FALSE(missing.isInstalled());
    EXPECT_TRUE(missing.vector("invoice").empty());
}

TEST(SentenceEmbedding, LikeMeaningsAreCloserThanUnrelatedOnes)
{
    struct Case {
        QString anchor;
        QString near;
        QString far;
    };
    const std::vector<Case> cases = {
        {"invoice", "bill", "beach"},
        {"unpaid invoice for consulting", "bill for professional services", "holiday photos at the seaside"},
        {"my car needs new brakes", "automobile repair at the garage", "a recipe for chocolate cake"},
        {"the dogs were barking", "a dog barks", "stock market prices"},
        {"New York apartment lease", "renting a flat in new york", "wedding invitation"},
        {"Korvanetastic report", "korvanetastic reports", "quarterly summary"}, // unknown words share trigrams
    };
    for (const Case& c : cases) {
        EXPECT_GT(similarity(c.anchor, c.near), similarity(c.anchor, c.far) + 0.05)
            << c.anchor.toStdString() << " / " << c.near.toStdString() << " / " << c.far.toStdString();
    }
}

TEST(SentenceEmbedding, StoredVectorsUseTheFirstThousandCharacters)
{
    const QString head = QString("garden ").repeated(142) + "x";  // 995 characters
    const QString text = head + "🌱🌱🌱🌱🌱" + " entirely different words about finance";
    ASSERT_EQ(head.size(), 995);
    // The seedlings are surrogate pairs: the first 1,000 characters end after
    // the fifth, ten UTF-16 units past the head.
    ASSERT_EQ(QStringView(text).left(995 + 10).toUcs4().size(), 1000);
    EXPECT_EQ(SentenceEmbedding::shared().storedVector(text),
              SentenceEmbedding::shared().vector(head + "🌱🌱🌱🌱🌱"));
    EXPECT_NE(SentenceEmbedding::shared().storedVector(text), SentenceEmbedding::shared().vector(text))
        << "the words after the first 1,000 characters count for nothing";
}

TEST(SentenceEmbedding, AThreadsLastStoredVectorIsOnlyForTheSameTextAndEmbedder)
{
    // A worker asks for a file's vector and then its first passage's, mostly of
    // the same characters: the last one is kept, but only for those.
    const SentenceEmbedding& e = SentenceEmbedding::shared();
    const QString invoice = "Unpaid invoice for the consulting work";
    const QString garden = "Tomatoes and beans in the garden";
    const std::vector<float> alone = SentenceEmbedding().vector(invoice);
    ASSERT_EQ(alone.size(), 512u);
    EXPECT_EQ(e.storedVector(invoice), alone);
    EXPECT_EQ(e.storedVector(invoice), alone);
    EXPECT_EQ(e.storedVector(invoice + " "), e.vector(invoice + " "));
    EXPECT_EQ(e.storedVector(garden), e.vector(garden));
    EXPECT_EQ(e.storedVector(invoice), alone);

    QTemporaryDir empty;
    const SentenceEmbedding missing(empty.path()); // no WordNet: no vector
    EXPECT_TRUE(missing.storedVector(invoice).empty());
    EXPECT_EQ(e.storedVector(invoice), alone);
}

TEST(SentenceEmbedding, BlobsAreLittleEndianFloatsWithoutHeader)
{
    const std::vector<float> v = {1.0f, -0.5f, 0.25f};
    const QByteArray blob = SentenceEmbedding::toBlob(v);
    EXPECT_EQ(blob, QByteArray::fromHex("0000803f000000bf0000803e"));
    EXPECT_EQ(SentenceEmbedding::fromBlob(blob), v);
    EXPECT_EQ(SentenceEmbedding::fromBlob(blob + "xy").size(), 3u);   // trailing bytes ignored
    EXPECT_TRUE(SentenceEmbedding::fromBlob(QByteArray("abc")).empty());
}

namespace {

// A WordNet folder like Debian's whose noun index is `nounIndex`; the other
// files are Debian's own.
bool wordNetWithNounIndex(const QString& folder, const QByteArray& nounIndex)
{
    const QDir real(SentenceEmbedding::defaultWordNetFolder());
    for (const QString& name : real.entryList(QDir::Files))
        if (name != QLatin1String("index.noun") && !QFile::link(real.filePath(name), folder + "/" + name))
            return false;
    QFile out(folder + "/index.noun");
    return out.open(QIODevice::WriteOnly) && out.write(nounIndex) == nounIndex.size();
}

// The line of `index` whose first field is `key`, with its line feed (not
// the first line of the file).
QByteArray indexLineOf(const QByteArray& index, const QByteArray& key)
{
    const qsizetype at = index.indexOf('\n' + key + ' ');
    return at < 0 ? QByteArray() : index.mid(at + 1, index.indexOf('\n', at + 1) - at);
}

} // namespace

TEST(SentenceEmbedding, AWordIsLookedUpByTheFirstIndexLineOfItsName)
{
    QFile nouns(SentenceEmbedding::defaultWordNetFolder() + "/index.noun");
    ASSERT_TRUE(nouns.open(QIODevice::ReadOnly));
    const QByteArray index = nouns.readAll();
    const QByteArray invoice = indexLineOf(index, "invoice");
    const QByteArray beach = indexLineOf(index, "beach");
    ASSERT_FALSE(invoice.isEmpty());
    ASSERT_FALSE(beach.isEmpty());
    // The senses of "beach" under the name "invoice".
    const QByteArray beachAsInvoice = "invoice" + beach.mid(5);
    const std::vector<float> expected = SentenceEmbedding::shared().vector("invoice");

    struct Case {
        const char* what;
        QByteArray nounIndex;
        bool sameAsDebian;
    };
    const std::vector<Case> cases = {
        {"Debian's index, copied", index, true},
        {"a second line by the same name after the sorted lines", index + beachAsInvoice, true},
        {"the word's line holding other senses", QByteArray(index).replace(invoice, beachAsInvoice), false},
        {"the word's line gone", QByteArray(index).replace(invoice, ""), false},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        ASSERT_TRUE(wordNetWithNounIndex(folder.path(), c.nounIndex)) << c.what;
        SentenceEmbedding fixture(folder.path());
        ASSERT_TRUE(fixture.isInstalled()) << c.what;
        EXPECT_EQ(fixture.vector("invoice") == expected, c.sameAsDebian) << c.what;
        EXPECT_EQ(fixture.vector("garden tomato harvest"), SentenceEmbedding::shared().vector("garden tomato harvest"))
            << c.what << ": the other words are found as before";
    }
}

namespace {

// The resident kilobytes of this process's mappings of files under `folder`.
qint64 residentKbUnder(const QString& folder)
{
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    qint64 kb = 0;
    bool inFolder = false;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (!line.isEmpty() && std::isxdigit(uchar(line[0])) && line.contains('-'))
            inFolder = line.contains(folder.toUtf8() + '/');
        else if (inFolder && line.startsWith("Rss:"))
            kb += line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return kb;
}

} // namespace

TEST(SentenceEmbedding, MemoryHandedBackIsMadeAgainToTheSameBytes)
{
    // A copy of the dictionary of its own, so that only this embedder maps it.
    QTemporaryDir folder;
    const QDir real(SentenceEmbedding::defaultWordNetFolder());
    for (const QString& name : real.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(real.filePath(name), folder.path() + "/" + name)) << name.toStdString();
    const SentenceEmbedding e(folder.path());
    e.releaseMemory(); // nothing loaded yet: nothing to do, and nothing loads
    EXPECT_EQ(residentKbUnder(folder.path()), 0);

    const QStringList texts{"Invoice for the garden tomato harvest", "Flights to New York in March",
                            "the quarterly budget meeting notes", "zxqv unknownword 2024"};
    std::vector<std::vector<float>> before;
    for (const QString& t : texts)
        before.push_back(e.vector(t));
    EXPECT_GT(e.keptWords(), 10u);
    EXPECT_GT(residentKbUnder(folder.path()), 0);

    e.releaseMemory();
    EXPECT_EQ(e.keptWords(), 0u);
    EXPECT_EQ(residentKbUnder(folder.path()), 0);
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(e.vector(texts[i]), before[size_t(i)]) << texts[i].toStdString();
    EXPECT_GT(e.keptWords(), 10u);
}
