// The scope manifest on a real index and real files: the exact text of a
// small scope for each kind of engine, the 24-file cap, which files may quote
// text and how much, files the assistant may not open, and the text cache
// that repeated manifests read from.
#include "Model/Engines/ScopeManifest.h"
#include "Model/Engines/TextCache.h"
#include "Model/Engines/ToolAccess.h"
#include "Model/Enrichment/Content.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/TempHome.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

namespace {

// 2026-03-14 12:00 UTC.
constexpr double kModified = 1773489600;

class ScopeManifestTest : public ::testing::Test {
protected:
    PinnedLocale locale;
    TempHome home;
    SQLiteStore store;
    ToolAccess access{store, [this] { return QStringList{docs()}; }};
    TextCache cache;
    std::atomic<int> extractions{0};

    QString docs() const { return home.home() + "/Documents"; }

    ScopeManifest::Readers readers()
    {
        ScopeManifest::Readers r{store, access, [this](const QString& path, const QString& ext) -> std::optional<QString> {
                                     ++extractions;
                                     if (auto e = Content::extractText(path, ext))
                                         return e->text;
                                     return std::nullopt;
                                 }};
        r.cache = &cache;
        r.dates.zone = QTimeZone::utc();
        return r;
    }

    // Indexes `name` under Documents; writes it to disk unless `content` is null.
    ScannedFile add(const QString& name, const QByteArray& content, std::optional<qint64> indexedSize = {})
    {
        const QString path = docs() + "/" + name;
        if (!content.isNull())
            EXPECT_TRUE(writeFile(path, content));
        ScannedFile f;
        f.path = path;
        f.name = name;
        f.ext = QFileInfo(name).suffix();
        f.size = indexedSize.value_or(content.size());
        f.modified = kModified;
        store.indexSingle(f);
        return *store.fileRow(path);
    }

    QString manifest(const QList<ScannedFile>& files, bool cloud)
    {
        return ScopeManifest::documentManifest(files, readers(), cloud);
    }
};

TEST_F(ScopeManifestTest, TwoFileScopeExactlyForEachKindOfEngine)
{
    const QByteArray body = QByteArray(1500, 'x');
    const ScannedFile a = add("a.txt", body);
    QStringList tags;
    for (int i = 1; i <= 14; ++i)
        tags << QString("t%1").arg(i);
    store.saveAnalysis(a.path, "Quarterly numbers", tags, "text");
    const ScannedFile b = add("b.jpg", QByteArray("not really a picture"));
    ImageMeta meta;
    meta.place = "Lisbon";
    meta.lat = 38.7223;
    meta.lon = -9.1393;
    meta.takenAt = 1773489600;
    meta.make = "Canon";
    store.saveImageMeta(b.path, meta);

    const QString aHead = "### DOCUMENT 1 of 2: a.txt\nPath: " + a.path + "\nType: txt \u00B7 1.5 kB \u00B7 modified 2026-03-14"
        + "\nIndexed summary: Quarterly numbers\nTags: t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12";
    const QString bBlock = "### DOCUMENT 2 of 2: b.jpg\nPath: " + b.path + "\nType: jpg \u00B7 20 bytes \u00B7 modified 2026-03-14"
        + "\nPhoto b.jpg: taken in Lisbon, GPS 38.72230, -9.13930, on 14 Mar 2026, with Canon.";

    // On the device two files get 1200 characters each; the cloud gets the whole text.
    EXPECT_EQ(manifest({a, b}, false),
              aHead + "\nText (first 1200 of 1500 chars):\n" + QString(1200, 'x') + "\n\n" + bBlock);
    EXPECT_EQ(manifest({a, b}, true), aHead + "\nText (first 1500 of 1500 chars):\n" + QString(body) + "\n\n" + bBlock);
    EXPECT_EQ(manifest({}, true), QString());
}

TEST_F(ScopeManifestTest, ExcerptBudgetByCountAndEngine)
{
    struct Case {
        int n;
        bool cloud;
        int budget;
    };
    const Case cases[] = {{1, false, 1200}, {4, false, 1200}, {5, false, 1000}, {8, false, 625},
                          {16, false, 312}, {17, false, 300}, {24, false, 300}, {1, true, 8000},
                          {6, true, 8000},  {7, true, 6857},  {24, true, 2000}};
    for (const Case& c : cases)
        EXPECT_EQ(ScopeManifest::excerptBudget(c.n, c.cloud), c.budget) << c.n << (c.cloud ? " cloud" : " device");
}

TEST_F(ScopeManifestTest, MoreThan24FilesListTheFirst24AndCountTheRest)
{
    QList<ScannedFile> files;
    for (int i = 1; i <= 25; ++i)
        files << add(QString("f%1.txt").arg(i, 2, 10, QChar('0')), QByteArray()); // not on disk: headers only
    const QString text = manifest(files, false);
    EXPECT_EQ(text.count("### DOCUMENT "), 24);
    EXPECT_TRUE(text.contains("### DOCUMENT 24 of 24: f24.txt")) << text.toStdString();
    EXPECT_FALSE(text.contains("f25.txt"));
    EXPECT_TRUE(text.endsWith("modified 2026-03-14\n\n\u2026 plus 1 more files in scope (use list_scope / "
                              "retrieve_passages to reach them)."))
        << text.right(200).toStdString();
    EXPECT_FALSE(manifest(files.mid(0, 24), false).contains("more files in scope"));
}

TEST_F(ScopeManifestTest, WhichFilesQuoteTextAndHowMuch)
{
    // 17 text files of 400 characters: 300 each on the device; only positions 1-12 quote.
    QList<ScannedFile> files;
    for (int i = 1; i <= 17; ++i)
        files << add(QString("n%1.txt").arg(i, 2, 10, QChar('0')), QByteArray(400, 'a' + (i % 26)));
    const QString text = manifest(files, false);
    EXPECT_EQ(text.count("\nText (first 300 of 400 chars):\n"), 12);
    const QString thirteenth = text.mid(text.indexOf("### DOCUMENT 13 of 17"));
    EXPECT_FALSE(thirteenth.contains("\nText (")) << thirteenth.left(300).toStdString();
    EXPECT_EQ(manifest(files.mid(0, 16), false).count("\nText (first 312 of 400 chars):\n"), 12);

    // The indexed size decides: 99,999,999 bytes may quote, 100,000,000 never.
    const ScannedFile under = add("under.txt", "small on disk", 99'999'999);
    const ScannedFile over = add("over.txt", "small on disk", 100'000'000);
    EXPECT_TRUE(manifest({under}, false).contains("\nText (first 13 of 13 chars):\nsmall on disk"));
    EXPECT_FALSE(manifest({over}, false).contains("\nText ("));

    // Lengths count what a reader sees as one character: "e" + combining acute is one.
    const ScannedFile accents = add("accents.txt", QString(QString("e\u0301").repeated(1300)).toUtf8());
    const QString quoted = manifest({accents}, false);
    EXPECT_TRUE(quoted.contains("\nText (first 1200 of 1300 chars):\n" + QString("e\u0301").repeated(1200)))
        << quoted.left(200).toStdString();
}

TEST_F(ScopeManifestTest, MissingFactsLeaveTheirLinesOut)
{
    // Entities without a summary show neither line.
    const ScannedFile tagsOnly = add("tags.md", QByteArray(""));
    store.saveAnalysis(tagsOnly.path, "", {"alpha", "beta"}, "text");
    // A photo with only a lens has content but no sentence; a picture never quotes text.
    const ScannedFile lens = add("lens.PNG", QByteArray("plain words in a png"));
    ImageMeta meta;
    meta.lens = "50mm";
    store.saveImageMeta(lens.path, meta);
    // A file that gives no text.
    const ScannedFile empty = add("empty.txt", QByteArray(""));

    const QString text = manifest({tagsOnly, lens, empty}, true);
    EXPECT_FALSE(text.contains("Indexed summary")) << text.toStdString();
    EXPECT_FALSE(text.contains("Tags:"));
    EXPECT_FALSE(text.contains("Photo "));
    EXPECT_FALSE(text.contains("\nText ("));
    EXPECT_EQ(text.count('\n'), 3 * 2 + 2 * 2) << text.toStdString(); // three lines per block, blank lines between
    EXPECT_TRUE(text.contains("\nType: PNG \u00B7"));
}

TEST_F(ScopeManifestTest, FilesTheAssistantMayNotOpenShowHeadersOnly)
{
    const ScannedFile inside = add("ok.txt", "shared words");
    store.saveAnalysis(inside.path, "fine to show", {}, "text");
    // Indexed and on disk, but outside the chosen sources.
    const QString outPath = home.home() + "/Private/diary.txt";
    ASSERT_TRUE(writeFile(outPath, "private words"));
    ScannedFile out;
    out.path = outPath;
    out.name = "diary.txt";
    out.ext = "txt";
    out.size = 13;
    out.modified = kModified;
    store.indexSingle(out);
    store.saveAnalysis(outPath, "private summary", {"secret"}, "text");
    // A link inside a source that leads out of it.
    ASSERT_TRUE(QFile::link(outPath, docs() + "/link.txt"));
    ScannedFile link = out;
    link.path = docs() + "/link.txt";
    link.name = "link.txt";
    store.indexSingle(link);

    const QString text = manifest({*store.fileRow(inside.path), *store.fileRow(outPath), *store.fileRow(link.path)}, true);
    EXPECT_TRUE(text.contains("Indexed summary: fine to show\nText (first 12 of 12 chars):\nshared words"));
    EXPECT_TRUE(text.contains("### DOCUMENT 2 of 3: diary.txt\nPath: " + outPath + "\nType: txt"));
    EXPECT_TRUE(text.contains("### DOCUMENT 3 of 3: link.txt"));
    EXPECT_FALSE(text.contains("private")) << text.toStdString();
    EXPECT_FALSE(text.contains("secret"));
}

// A second name (a hard link) in a source shows its header only: of the
// private key, of a file outside the sources, whatever its summary says.
TEST_F(ScopeManifestTest, HardLinksInASourceShowHeadersOnly)
{
    const ScannedFile inside = add("ok.txt", "shared words");
    ASSERT_TRUE(writeFile(home.home() + "/.ssh/id_ed25519", "PRIVATE KEY"));
    ASSERT_TRUE(writeFile(home.home() + "/Private/diary.txt", "private words"));
    QList<ScannedFile> scope = {inside};
    for (const auto& [target, name] : {std::pair{home.home() + "/.ssh/id_ed25519", QString("key.txt")},
                                       std::pair{home.home() + "/Private/diary.txt", QString("diary.txt")}}) {
        ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(docs() + "/" + name).constData()), 0);
        const ScannedFile f = add(name, QByteArray());
        store.saveAnalysis(f.path, "private summary", {"secret"}, "text");
        scope << *store.fileRow(f.path);
    }

    const QString text = manifest(scope, true);
    EXPECT_TRUE(text.contains("Text (first 12 of 12 chars):\nshared words"));
    EXPECT_TRUE(text.contains("### DOCUMENT 2 of 3: key.txt\nPath: " + docs() + "/key.txt\nType: txt"));
    EXPECT_TRUE(text.contains("### DOCUMENT 3 of 3: diary.txt"));
    EXPECT_FALSE(text.contains("PRIVATE KEY")) << text.toStdString();
    EXPECT_FALSE(text.contains("private")) << text.toStdString();
    EXPECT_FALSE(text.contains("secret"));
}

TEST_F(ScopeManifestTest, RepeatedManifestsReadUnchangedFilesFromTheCache)
{
    const ScannedFile a = add("a.txt", "first version");
    ASSERT_TRUE(manifest({a}, false).endsWith("first version"));
    ASSERT_TRUE(manifest({a}, true).endsWith("first version"));
    EXPECT_EQ(extractions.load(), 1);
    EXPECT_EQ(cache.count(), 1);

    // A changed file is read again: its modification time is part of the key.
    ASSERT_TRUE(writeFile(a.path, "second version"));
    QFile file(a.path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(qint64(kModified) + 60), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_TRUE(manifest({a}, false).endsWith("second version"));
    EXPECT_EQ(extractions.load(), 2);

    // A file without text is not kept, so it is asked again.
    const ScannedFile empty = add("empty.txt", QByteArray(""));
    manifest({empty}, false);
    manifest({empty}, false);
    EXPECT_EQ(extractions.load(), 4);
}

TEST(TextCache, KeyWritesTheTimeAsTheShortestDecimalWithAPoint)
{
    EXPECT_EQ(TextCache::key("/a/b.txt", 1700000000), "/a/b.txt|1700000000.0");
    EXPECT_EQ(TextCache::key("/a/b.txt", 1700000000.25), "/a/b.txt|1700000000.25");
    EXPECT_EQ(TextCache::key("/a|b.txt", 0.1), "/a|b.txt|0.1");
    EXPECT_EQ(TextCache::key("/a", 0), "/a|0.0");
}

TEST(TextCache, LimitsDropTheLeastRecentlyUsed)
{
    TextCache shared;
    EXPECT_EQ(shared.countLimit(), 32);
    EXPECT_EQ(shared.costLimit(), 67'108'864);
    EXPECT_EQ(&TextCache::shared(), &TextCache::shared());

    // Count: the 33rd entry drops the one used longest ago.
    for (int i = 0; i < 32; ++i)
        shared.insert(QString::number(i), "text");
    ASSERT_TRUE(shared.find("0")); // now the most recent
    shared.insert("32", "text");
    EXPECT_EQ(shared.count(), 32);
    EXPECT_TRUE(shared.find("0"));
    EXPECT_FALSE(shared.find("1"));
    EXPECT_TRUE(shared.find("32"));

    // Cost, in UTF-16 code units: the same rule on a cache of 10 units.
    TextCache small(32, 10);
    small.insert("a", "1234");
    small.insert("b", "12\U0001F600"); // 4 units
    EXPECT_EQ(small.totalCost(), 8);
    small.insert("c", "123");           // 11 > 10: "a" goes
    EXPECT_FALSE(small.find("a"));
    EXPECT_EQ(small.totalCost(), 7);
    small.insert("c", "1234567890");    // replaces "c", then only it fits
    EXPECT_EQ(small.count(), 1);
    EXPECT_EQ(small.totalCost(), 10);
    small.insert("d", "12345678901");   // larger than the whole cache: not kept
    small.insert("e", "");              // empty: not kept
    EXPECT_FALSE(small.find("d"));
    EXPECT_FALSE(small.find("e"));
    EXPECT_EQ(*small.find("c"), "1234567890");
}

TEST(TextCache, ManyThreadsAtOnce)
{
    TextCache cache(8, 1000);
    QList<QFuture<void>> runs;
    for (int t = 0; t < 4; ++t)
        runs << QtConcurrent::run([&cache, t] {
            for (int i = 0; i < 500; ++i) {
                const QString key = QString::number((t * 7 + i) % 20);
                cache.insert(key, QString(i % 50 + 1, QChar('a' + t)));
                if (const auto hit = cache.find(key))
                    ASSERT_FALSE(hit->isEmpty());
            }
        });
    for (QFuture<void>& r : runs)
        r.waitForFinished();
    EXPECT_LE(cache.count(), 8);
    EXPECT_LE(cache.totalCost(), 1000);
}

} // namespace
