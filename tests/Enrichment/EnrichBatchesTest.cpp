// Batch after batch on the same workers: the rows stored are those of one
// batch at a time, the next batches begin while the one before ends, at most
// four are held, PDFs take at most half the workers while other files are
// left, and a stop or a failed fetch ends the run with what was saved.
#include "Model/Enrichment/EnrichRun.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/support/IndexRows.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/TempHome.h"

#include <QMutex>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using EnrichRun::EnrichOutcome;

namespace {

// A text of `words` words, different for each `n`.
QString batchText(int n, int words)
{
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << QStringLiteral("word%1x%2").arg(n % 7).arg(i % 13) << QStringLiteral("plain");
    return out.join(' ');
}

// Fake readers: the text of a path is whatever `texts` holds.
EnrichRun::Services batchServices(const QHash<QString, QString>& texts)
{
    EnrichRun::Services s;
    EnrichCompute::Readers& r = s.readers;
    r.isOnlineOnly = [](const QString&) { return false; };
    r.extractText = [texts](const QString& path, const QString&) -> std::optional<Content::Extracted> {
        if (!texts.contains(path))
            return std::nullopt;
        return Content::Extracted{texts.value(path), QStringLiteral("text")};
    };
    r.imageVision = [](const QString&) { return Content::ImageVision(); };
    r.imageMetadata = [](const QString&) { return std::optional<ImageMeta>(); };
    r.placeName = [](double, double) { return std::optional<QString>(); };
    r.entities = [](const QString& t, int) { return QStringList{t.section(' ', 0, 0)}; };
    r.embed = [](const QString& t) { return std::optional<std::vector<float>>({1.0f, float(t.size())}); };
    s.embedPassage = r.embed;
    return s;
}

// Pages through `files`, `size` at a time, as the index's cursor does.
struct BatchPager {
    QList<ScannedFile> files;
    qsizetype size = 0;
    qsizetype at = 0;
    std::optional<QList<ScannedFile>> operator()()
    {
        QList<ScannedFile> out = files.mid(at, size);
        at += out.size();
        return out;
    }
};

// Every stored row a run writes, table by table, in path order.
QStringList storedEnrichmentRows(const QString& db)
{
    QStringList out;
    for (const char* sql :
         {"SELECT path||'|'||quote(summary)||'|'||quote(entities)||'|'||quote(method) FROM analysis ORDER BY path",
          "SELECT path||'|'||dim||'|'||hex(vec) FROM embedding ORDER BY path",
          "SELECT path||'|'||hex(q) FROM embedding_q8 ORDER BY path",
          "SELECT path||'|'||ord||'|'||start||'|'||text||'|'||hex(vec) FROM chunk ORDER BY path, ord",
          "SELECT path||'|'||body FROM content_text ORDER BY path",
          "SELECT c.path FROM content_fts f JOIN content_text c ON c.id=f.rowid WHERE content_fts MATCH 'word3x5' "
          "ORDER BY c.path",
          "SELECT c.path FROM content_fts f JOIN content_text c ON c.id=f.rowid WHERE content_fts MATCH 'plain' "
          "ORDER BY c.path"})
        out << QString::fromLatin1(sql).section(' ', 3, 3) + ":" << SqliteFile::queryColumn(db, QString::fromLatin1(sql));
    return out;
}

class EnrichBatchesTest : public ::testing::Test {
protected:
    // `n` files under `folder`, short and long texts (the long ones get passages).
    QList<ScannedFile> filesUnder(const QString& folder, int n)
    {
        QList<ScannedFile> files;
        for (int i = 0; i < n; ++i) {
            files << fileRowAt(QStringLiteral("%1/f%2.txt").arg(folder).arg(i, 3, 10, QChar('0')), i + 1);
            texts[files.last().path] = batchText(i, i % 3 == 0 ? 400 : 8);
        }
        return files;
    }

    TempHome home;
    QHash<QString, QString> texts;
};

} // namespace

TEST_F(EnrichBatchesTest, StoresTheRowsOfOneBatchAtATimeAndGivesEachBatchInOrder)
{
    const QList<ScannedFile> files = filesUnder("/lib", 40);
    // The rows one batch at a time write.
    QStringList expected;
    {
        SQLiteStore store(home.dataHome() + "/one-at-a-time");
        for (qsizetype at = 0; at < files.size(); at += 7)
            EnrichRun::enrichConcurrently(files.mid(at, 7), store, false, 3, batchServices(texts));
        expected = storedEnrichmentRows(store.dbPath());
        ASSERT_GT(SqliteFile::queryColumn(store.dbPath(), "SELECT 1 FROM chunk").size(), 0)
            << "the fixture gives passages";
    }
    ASSERT_EQ(expected.count("analysis:"), 1);
    for (const int width : {1, 3, 6}) {
        SCOPED_TRACE(width);
        SQLiteStore store(home.dataHome() + QStringLiteral("/w%1").arg(width));
        BatchPager pager{files, 7};
        std::atomic<int> fetching{0};
        std::atomic<bool> overlapped{false};
        QList<QList<EnrichOutcome>> given;
        const bool ok = EnrichRun::enrichBatches(
            [&] {
                overlapped = overlapped || ++fetching > 1;
                auto b = pager();
                --fetching;
                return b;
            },
            store, false, width, batchServices(texts), [&](QList<EnrichOutcome> o) {
                // Given once saved: a reader finds the batch's rows.
                qsizetype stored = 0;
                for (const EnrichOutcome& x : o)
                    stored += SqliteFile::queryColumn(store.dbPath(),
                                                      "SELECT 1 FROM analysis WHERE path='" + x.file.path + "'")
                                  .size();
                EXPECT_EQ(stored, o.size());
                given << o;
            });
        EXPECT_TRUE(ok);
        EXPECT_FALSE(overlapped) << "two fetches at once";
        ASSERT_EQ(given.size(), 6);
        for (qsizetype b = 0; b < given.size(); ++b) {
            QStringList want, got;
            for (const ScannedFile& f : files.mid(b * 7, 7))
                want << f.path;
            for (const EnrichOutcome& o : given[b])
                got << o.file.path;
            got.sort();
            EXPECT_EQ(got, want) << "batch " << b;
        }
        EXPECT_EQ(storedEnrichmentRows(store.dbPath()), expected);
    }
}

TEST_F(EnrichBatchesTest, TheNextBatchesBeginWhileTheOneBeforeEndsAndAtMostFourAreHeld)
{
    // The first file of the first batch is slow. The workers free of it go
    // on with the next batches; they fetch no fifth while the first is not
    // given. The slow file ends once the second to fourth batches are all
    // computed, or once a fifth batch is fetched (which must not happen); a
    // safety bound keeps a run that waits for the slow file (a wait at the
    // batch's end) from hanging the test.
    const QList<ScannedFile> files = filesUnder("/slow", 6 * 6);
    std::mutex m;
    std::condition_variable cv;
    int laterComputed = 0;
    int fetched = 0;
    bool fifthWhileFirstHeld = false;
    int given = 0;
    auto s = batchServices(texts);
    const auto extract = s.readers.extractText;
    s.readers.extractText = [&](const QString& p, const QString& e) {
        const int index = p.section('f', -1).section('.', 0, 0).toInt();
        if (index == 0) {
            std::unique_lock<std::mutex> lock(m);
            cv.wait_for(lock, std::chrono::seconds(20), [&] { return laterComputed == 18 || fetched >= 5; });
        }
        auto out = extract(p, e);
        if (index >= 6 && index < 24) {
            std::lock_guard<std::mutex> lock(m);
            ++laterComputed;
            cv.notify_all();
        }
        return out;
    };
    BatchPager pager{files, 6};
    SQLiteStore store(home.dataHome());
    bool laterBeforeFirstGiven = false;
    EXPECT_TRUE(EnrichRun::enrichBatches(
        [&] {
            std::lock_guard<std::mutex> lock(m);
            ++fetched;
            if (fetched == 5 && given == 0)
                fifthWhileFirstHeld = true;
            cv.notify_all();
            return pager();
        },
        store, false, 3, s,
        [&](QList<EnrichOutcome> o) {
            std::lock_guard<std::mutex> lock(m);
            if (given++ == 0)
                laterBeforeFirstGiven = laterComputed == 18;
            EXPECT_EQ(o.size(), 6);
        }));
    EXPECT_TRUE(laterBeforeFirstGiven) << "the next batches waited for the first one's slow file";
    EXPECT_FALSE(fifthWhileFirstHeld) << "a fifth batch was fetched while the first was held";
    EXPECT_EQ(given, 6);
    EXPECT_EQ(SqliteFile::queryText(store.dbPath(), "SELECT COUNT(*) FROM analysis").toInt(), 36);
}

TEST_F(EnrichBatchesTest, PdfsTakeAtMostHalfTheWorkersWhileOtherFilesAreLeft)
{
    // A first batch of PDFs only, then batches of text files. Each PDF is
    // read until the text files are all computed (or a safety bound): with
    // four workers, two read PDFs and the other two go on with the text
    // batches meanwhile, so the writer is not left without saves while the
    // PDFs are read. Once no other file is left, every worker reads PDFs.
    // The fetch of the first text batch is slow: a worker that finds no
    // other file while it is under way waits for it, and reads no third PDF.
    QList<ScannedFile> files;
    for (int i = 0; i < 8; ++i) {
        files << fileRowAt(QStringLiteral("/mixed/p%1.pdf").arg(i), i + 1);
        texts[files.last().path] = batchText(i, 40);
    }
    for (const ScannedFile& f : filesUnder("/mixed", 16))
        files << f;
    std::mutex m;
    std::condition_variable cv;
    // most: while text files were left to hand out. A text file is handed to
    // a worker a moment before its text is read, so "left" is read as more
    // not begun than there are workers.
    int pdfsAtOnce = 0, mostPdfsAtOnce = 0, othersBegun = 0, othersComputed = 0;
    bool pdfWaitedOut = false;
    auto s = batchServices(texts);
    const auto extract = s.readers.extractText;
    s.readers.extractText = [&](const QString& p, const QString& e) {
        const bool pdf = e == QLatin1String("pdf");
        std::unique_lock<std::mutex> lock(m);
        if (pdf) {
            ++pdfsAtOnce;
            cv.notify_all();
            if (othersBegun < 16 - 4)
                mostPdfsAtOnce = std::max(mostPdfsAtOnce, pdfsAtOnce);
            if (!cv.wait_for(lock, std::chrono::seconds(5), [&] { return othersComputed == 16; }))
                pdfWaitedOut = true;
            --pdfsAtOnce;
        } else {
            ++othersBegun;
        }
        lock.unlock();
        auto out = extract(p, e);
        if (!pdf) {
            lock.lock();
            ++othersComputed;
            cv.notify_all();
        }
        return out;
    };
    BatchPager pager{files, 8};
    const auto fetch = [&] {
        if (pager.at == 8) {
            // Long enough for the two workers free of the fetch to take what they would.
            std::unique_lock<std::mutex> lock(m);
            cv.wait_for(lock, std::chrono::milliseconds(300), [&] { return pdfsAtOnce > 2; });
        }
        return pager();
    };
    SQLiteStore store(home.dataHome());
    QList<qsizetype> given;
    EXPECT_TRUE(EnrichRun::enrichBatches(fetch, store, false, 4, s, [&](QList<EnrichOutcome> o) { given << o.size(); }));
    EXPECT_FALSE(pdfWaitedOut) << "every worker read PDFs while text files waited";
    EXPECT_GE(mostPdfsAtOnce, 1);
    EXPECT_LE(mostPdfsAtOnce, 2) << "PDFs read at once while text files were left";
    EXPECT_EQ(given, (QList<qsizetype>{8, 8, 8}));
    EXPECT_EQ(SqliteFile::queryText(store.dbPath(), "SELECT COUNT(*) FROM analysis").toInt(), 24);
}

TEST_F(EnrichBatchesTest, AStopTakesNoFurtherFileOrBatchAndGivesWhatWasSaved)
{
    for (const int stopAfter : {0, 1, 9}) {
        SCOPED_TRACE(stopAfter);
        const QString folder = QStringLiteral("/s%1").arg(stopAfter);
        const QList<ScannedFile> files = filesUnder(folder, 40);
        auto s = batchServices(texts);
        std::atomic<int> begun{0};
        std::atomic<bool> stopped{stopAfter == 0};
        std::atomic<int> fetchesAfterStop{0};
        const auto extract = s.readers.extractText;
        s.readers.extractText = [&](const QString& p, const QString& e) {
            if (++begun >= stopAfter)
                stopped = true;
            return extract(p, e);
        };
        BatchPager pager{files, 4};
        SQLiteStore store(home.dataHome() + folder);
        qsizetype givenFiles = 0;
        QSet<QString> givenPaths;
        EXPECT_TRUE(EnrichRun::enrichBatches(
            [&] {
                fetchesAfterStop += stopped.load();
                return pager();
            },
            store, false, 3, s,
            [&](QList<EnrichOutcome> o) {
                givenFiles += o.size();
                for (const EnrichOutcome& x : o)
                    givenPaths.insert(x.file.path);
            },
            [&] { return stopped.load(); }));
        EXPECT_EQ(givenFiles, begun.load());
        EXPECT_LE(givenFiles, std::max(0, stopAfter) + 2) << "at most one file a worker begun as the stop came";
        // A worker that asked before the stop may still fetch once; none after.
        EXPECT_LE(fetchesAfterStop.load(), 1);
        EXPECT_EQ(SqliteFile::queryColumn(store.dbPath(), "SELECT path FROM analysis").size(), givenFiles);
        for (const QString& p : SqliteFile::queryColumn(store.dbPath(), "SELECT path FROM analysis"))
            EXPECT_TRUE(givenPaths.contains(p)) << p.toStdString();
    }
}

TEST_F(EnrichBatchesTest, AFailedFetchEndsTheRunAfterTheBatchesBeforeIt)
{
    const QList<ScannedFile> files = filesUnder("/fail", 12);
    BatchPager pager{files, 5};
    int calls = 0;
    SQLiteStore store(home.dataHome());
    QList<qsizetype> given;
    const bool ok = EnrichRun::enrichBatches(
        [&]() -> std::optional<QList<ScannedFile>> {
            if (++calls == 3)
                return std::nullopt;
            return pager();
        },
        store, false, 3, batchServices(texts), [&](QList<EnrichOutcome> o) { given << o.size(); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(calls, 3) << "no fetch after the failed one";
    EXPECT_EQ(given, (QList<qsizetype>{5, 5}));
    EXPECT_EQ(SqliteFile::queryText(store.dbPath(), "SELECT COUNT(*) FROM analysis").toInt(), 10);
}
