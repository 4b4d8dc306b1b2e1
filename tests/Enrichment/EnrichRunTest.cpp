// Saving enrichment results, running batches on workers, and applying the
// outcomes to the published counters and feed.
#include "Model/Enrichment/EnrichRun.h"
#include "Model/Enrichment/EnrichBacklog.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/support/IndexRows.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/StoreTestPeer.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using EnrichRun::EnrichOutcome;
using EnrichRun::SummaryDepth;

namespace {

// Files made without an id all share id 1, so the database checks tell rows apart by path, not by
// id.
ScannedFile indexedFileAt(const QString& path, qint64 id = 1) { return fileRowAt(path, id); }

// Each test gets its own temporary home and a real store on disk. The checks read the database
// file directly through SqliteFile, not through the store's own getters, so they see what was
// actually written. Tests replace single readers or the summarizer in the returned Services to
// slow down, count or observe the work.
class EnrichRunTest : public ::testing::Test {
protected:
    // Services over fake readers: the text of a path is whatever `texts` holds.
    EnrichRun::Services services()
    {
        EnrichRun::Services s;
        EnrichCompute::Readers& r = s.readers;
        r.isOnlineOnly = [](const QString&) { return false; };
        // Captures the fixture, so the returned Services must not outlive the test. The lock is
        // needed because batch workers call this reader at the same time. A path that was never
        // put in `texts` gives nullopt, which is how a test gets a file with nothing to extract.
        r.extractText = [this](const QString& path, const QString&) -> std::optional<Content::Extracted> {
            QMutexLocker lock(&mutex);
            if (!texts.contains(path))
                return std::nullopt;
            // The method label follows the last dot section of the path: /d/scan.png is reported
            // as OCR text, /d/long.txt as plain text.
            return Content::Extracted{texts.value(path), Content::imageExts.contains(path.section('.', -1))
                                                             ? QStringLiteral("Tesseract OCR")
                                                             : QStringLiteral("text")};
        };
        r.imageVision = [](const QString&) { return Content::ImageVision(); };
        r.imageMetadata = [](const QString&) { return std::optional<ImageMeta>(); };
        r.placeName = [](double, double) { return std::optional<QString>(); };
        r.entities = [](const QString&, int) { return QStringList{"Acme"}; };
        // The second component is the length of the embedded text, so a stored vector shows which
        // version of a file it came from: 400 characters give {1, 400}.
        r.embed = [](const QString& t) { return std::optional<std::vector<float>>({1.0f, float(t.size())}); };
        // Passages use the same fake, as a copy taken here. A test that replaces r.embed
        // afterwards does not change this one.
        s.embedPassage = r.embed;
        return s;
    }
    // A result that is not a number turns into 0, so a check against 0 is only meaningful for
    // queries such as COUNT(*) that return a number.
    qint64 count(const QString& sql) { return SqliteFile::queryText(store.dbPath(), sql).toLongLong(); }
    QString text(const QString& sql) { return SqliteFile::queryText(store.dbPath(), sql); }

    // Must stay declared before the store, which opens its database under this folder. Members are
    // destroyed in reverse order, so the store also closes before the folder object goes.
    TempHome home;
    SQLiteStore store{home.dataHome()};
    QMutex mutex;
    QHash<QString, QString> texts;
};

} // namespace

TEST(EnrichRunRules, ParallelWidth)
{
    const quint64 GiB = 1ull << 30;
    // The first three rows start from 10 cores and 16 GiB and change one input at a time: width 3,
    // down to 2 with the language model, down to 1 in low-memory mode. At 32 GiB, 4, 3 and 2 cores
    // all give 2. With 12 cores memory decides: 8 GiB gives 2, 9 GiB gives 3 and 17 GiB gives 6.
    struct Case {
        bool lowMemory;
        int cores;
        quint64 memory;
        bool useLLM;
        int width;
    } cases[] = {
        {false, 10, 16 * GiB, false, 3}, {false, 10, 16 * GiB, true, 2}, {true, 10, 16 * GiB, false, 1},
        {false, 4, 32 * GiB, false, 2},  {false, 3, 32 * GiB, false, 2}, {false, 2, 32 * GiB, false, 2},
        {false, 12, 8 * GiB, false, 2},  {false, 12, 17 * GiB, false, 6}, {false, 6, 64 * GiB, false, 4},
        {false, 12, 9 * GiB, false, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnrichRun::parallelWidth(c.lowMemory, c.cores, c.memory, c.useLLM), c.width)
            << c.cores << " cores, " << (c.memory / GiB) << " GiB, llm " << c.useLLM;
}

TEST(EnrichRunRules, SummaryDepth)
{
    // A base depth of brief or off comes back unchanged here, even for a PDF, which would qualify
    // for deep.
    EXPECT_EQ(EnrichRun::summaryDepth("jpg", SummaryDepth::brief), SummaryDepth::brief);
    EXPECT_EQ(EnrichRun::summaryDepth("pdf", SummaryDepth::off), SummaryDepth::off);
    // Document types keep the deep setting. The upper-case PDF checks that the extension is
    // compared without regard to case.
    for (const char* deep : {"PDF", "docx", "key", "md", "epub", "odt", "html"})
        EXPECT_EQ(EnrichRun::summaryDepth(deep, SummaryDepth::deep), SummaryDepth::deep) << deep;
    // Data, code and image types step down to brief. They are not switched off.
    for (const char* brief : {"csv", "py", "png", "json"})
        EXPECT_EQ(EnrichRun::summaryDepth(brief, SummaryDepth::deep), SummaryDepth::brief) << brief;
}

TEST_F(EnrichRunTest, SavesAnalysisEmbeddingAndPassagesByLength)
{
    // The two text files sit on either side of the passage limit: 199 characters give an embedding
    // but no passage, 200 give both.
    texts["/d/short.txt"] = QString(199, 'a');
    texts["/d/long.txt"] = QString(200, 'b');
    texts["/d/scan.png"] = QString(5000, 'c'); // OCR text of an image: never passages
    const auto s = services();
    // /d/empty.bin has no entry in `texts`, so its extraction yields nothing. It must still get an
    // analysis row, or it would look as if it had not been processed.
    for (const QString& p : QStringList{"/d/short.txt", "/d/long.txt", "/d/scan.png", "/d/empty.bin"})
        EnrichRun::computeAndPersist(indexedFileAt(p), store, false, s);

    EXPECT_EQ(count("SELECT COUNT(*) FROM analysis"), 4);
    // One fewer than the analysis rows, because the file without text has nothing to embed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM embedding"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM chunk WHERE path='/d/short.txt'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM chunk WHERE path='/d/long.txt'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM chunk WHERE path='/d/scan.png'"), 0);
    // The count of four above shows that the row exists, so the empty text here means that no
    // extraction method was recorded.
    EXPECT_EQ(text("SELECT method FROM analysis WHERE path='/d/empty.bin'"), "");
    EXPECT_EQ(text("SELECT entities FROM analysis WHERE path='/d/long.txt'"), "Acme");
}

TEST_F(EnrichRunTest, SummariesOnlyForEnoughTextAndWhenAsked)
{
    // Fourteen characters are too few for a summary, while the 37 of doc.md are enough.
    texts["/d/tiny.txt"] = QString(14, 't');
    texts["/d/doc.md"] = "A document long enough for a summary.";
    auto s = services();
    QStringList asked;
    // The deep base depth reaches the summarizer unchanged because md is one of the document
    // types. For a csv file it would arrive as brief.
    s.baseDepth = SummaryDepth::deep;
    // Appends to a plain list without a lock. That works because computeAndPersist is called
    // directly here and its summary is ready when it returns.
    s.summarize = [&](const QString& t, SummaryDepth d) {
        asked << t;
        EXPECT_EQ(d, SummaryDepth::deep);
        return std::optional<QString>("A summary.");
    };
    // The two calls fail different conditions: the first asks for a summary of too little text,
    // the second has enough text but does not ask. The empty list afterwards shows that the
    // summarizer was not even called, not merely that its answer was dropped.
    EXPECT_EQ(EnrichRun::computeAndPersist(indexedFileAt("/d/tiny.txt"), store, true, s).summary, "");
    EXPECT_EQ(EnrichRun::computeAndPersist(indexedFileAt("/d/doc.md"), store, false, s).summary, "");
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(EnrichRun::computeAndPersist(indexedFileAt("/d/doc.md"), store, true, s).summary, "A summary.");
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(text("SELECT summary FROM analysis WHERE path='/d/doc.md'"), "A summary.");
}

TEST_F(EnrichRunTest, ReEnrichingKeepsSummaryAndUserTags)
{
    texts["/d/brief.md"] = "Plans for the next quarter.";
    // The user tag and the deep summary are stored before the run, so that the run has something
    // it could overwrite.
    store.addUserTag("/d/brief.md", "Q3-deck");
    store.saveAnalysis("/d/brief.md", "**Overview**\nA deep-dive briefing.", {}, "text \u00B7 deep");
    // Runs with summaries off, so this pass brings no summary of its own and the stored one has to
    // survive.
    EnrichRun::computeAndPersist(indexedFileAt("/d/brief.md"), store, false, services());
    const auto a = store.analysis("/d/brief.md");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->summary, "**Overview**\nA deep-dive briefing.");
    // The entity found by this run comes first, then the user's tag. The earlier analysis was
    // saved without entities, so the tag can only come from addUserTag.
    EXPECT_EQ(a->entities, (QStringList{"Acme", "Q3-deck"}));
    // Unlike the summary, the method is replaced by that of the latest run.
    EXPECT_EQ(a->method, "text");
}

// A file read for passages that gave none is not read again by the next
// background pass's passage catch-up, unless it changes; files the catch-up
// could still make passages of (read without the cloud's download, or before
// a passage model was there) stay in it.
TEST_F(EnrichRunTest, AFileReadForPassagesThatGaveNoneLeavesThePassageCatchUp)
{
    texts["/d/short.txt"] = QString(199, 'a');
    texts["/d/long.txt"] = QString(200, 'b');
    texts["/d/cloud.md"] = QString(400, 'c');
    texts["/d/later.md"] = QString(400, 'd');
    texts["/d/scan.png"] = QString(5000, 'e');
    EnrichRun::Services s = services();
    s.readers.isOnlineOnly = [](const QString& path) { return path == QLatin1String("/d/cloud.md"); };
    EnrichRun::Services noPassageModel = services();
    noPassageModel.embedPassage = nullptr;
    struct Case {
        const char* path;
        const EnrichRun::Services* with;
    } cases[] = {{"/d/short.txt", &s},  {"/d/long.txt", &s},  {"/d/noise.go", &s}, {"/d/cloud.md", &s},
                 {"/d/later.md", &noPassageModel}, {"/d/scan.png", &s}, {"/d/blob.bin", &s}};
    qint64 id = 0;
    for (const Case& c : cases) {
        ScannedFile f = indexedFileAt(c.path, ++id);
        f.modified = 1000 + double(id);
        store.indexSingle(f);
        EnrichRun::computeAndPersist(f, store, false, *c.with);
    }
    const auto caughtUp = [&] {
        QStringList paths;
        for (const ScannedFile& f : store.chunkBacklogBatch(0, EnrichBacklog::chunkExts(), 100))
            paths << f.path;
        return paths;
    };
    EXPECT_EQ(caughtUp(), (QStringList{"/d/cloud.md", "/d/later.md"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM chunk WHERE path='/d/long.txt'"), 1);

    // Changed on disk (a new time in the row): read for passages again.
    ScannedFile changed = indexedFileAt("/d/short.txt", 1);
    changed.modified = 5000;
    store.indexSingle(changed);
    EXPECT_EQ(caughtUp(), (QStringList{"/d/short.txt", "/d/cloud.md", "/d/later.md"}));
}

TEST_F(EnrichRunTest, AFailedWriteLeavesNoPartOfTheFile)
{
    // The first run succeeds and leaves a known state: one passage and the vector {1, 400}.
    texts["/d/a.txt"] = QString(400, 'x');
    EnrichRun::computeAndPersist(indexedFileAt("/d/a.txt"), store, false, services());
    ASSERT_EQ(count("SELECT COUNT(*) FROM chunk WHERE path='/d/a.txt'"), 1);
    // Passages can no longer be written: the new analysis and embedding must not land either.
    ASSERT_TRUE(StoreTestPeer::execOnWriteQueue(store, "CREATE TRIGGER no_chunks BEFORE INSERT ON chunk "
                                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    // Both length and letter change, so anything that slipped through from the second run would
    // show up as 900 in the vector or as 'y' in the passage.
    texts["/d/a.txt"] = QString(900, 'y');
    EnrichRun::computeAndPersist(indexedFileAt("/d/a.txt"), store, false, services());
    EXPECT_EQ(count("SELECT dim FROM embedding WHERE path='/d/a.txt'"), 2);
    const auto vec = SqliteFile::queryText(store.dbPath(), "SELECT hex(vec) FROM embedding WHERE path='/d/a.txt'");
    // The vector is stored as raw floats, so two components make 8 bytes. SQLite's hex() writes
    // upper-case digits, hence toUpper(). A second component of 900 would mean that the new
    // embedding had landed without its passages.
    std::vector<float> expected{1.0f, 400.0f};
    EXPECT_EQ(vec, QByteArray(reinterpret_cast<const char*>(expected.data()), 8).toHex().toUpper());
    EXPECT_EQ(count("SELECT COUNT(*) FROM chunk WHERE path='/d/a.txt'"), 1);
    // The old passage is still there, so its removal was undone along with the rest of the failed
    // write.
    EXPECT_EQ(text("SELECT text FROM chunk WHERE path='/d/a.txt'"), QString(400, 'x'));
}

TEST_F(EnrichRunTest, BatchRunsOnWorkersWithTheGivenWidth)
{
    QList<ScannedFile> files;
    for (int i = 0; i < 10; ++i) {
        files << indexedFileAt(QString("/b/f%1.txt").arg(i), i + 1);
        texts[files.last().path] = QString("text number %1").arg(i);
    }
    auto s = services();
    // Atomic because the replaced reader below changes these counters from several workers at
    // once.
    std::atomic<int> running{0};
    std::atomic<int> widest{0};
    std::atomic<bool> onMain{false};
    // The original reader is copied before it is replaced. The new one calls this copy; calling
    // through s.readers would make it call itself.
    const auto extract = s.readers.extractText;
    s.readers.extractText = [&](const QString& p, const QString& e) {
        onMain = onMain || QThread::currentThread() == QCoreApplication::instance()->thread();
        const int now = ++running;
        widest = std::max(widest.load(), now);
        // Holds each extraction open long enough for others to overlap with it. Without the pause
        // the short fake reads could finish one by one and `widest` might stay at 1.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        --running;
        return extract(p, e);
    };
    const QList<EnrichOutcome> out = EnrichRun::enrichConcurrently(files, store, false, 3, s);
    EXPECT_EQ(out.size(), 10);
    // The upper limit is the width passed in. The lower one asks only for real overlap, since the
    // scheduler need not have all three workers inside the reader at the same moment.
    EXPECT_LE(widest.load(), 3);
    EXPECT_GE(widest.load(), 2);
    EXPECT_FALSE(onMain);
    EXPECT_EQ(count("SELECT COUNT(*) FROM analysis"), 10);
    // An empty batch returns at once with no outcomes.
    EXPECT_TRUE(EnrichRun::enrichConcurrently({}, store, false, 3, s).isEmpty());
}

TEST_F(EnrichRunTest, AStoppedBatchTakesNoFurtherFileAndKeepsWhatItSaved)
{
    // The user removed the running job (or paused) while its batch was in
    // flight: each worker finishes the file it is on and takes no other.
    const auto filesUnder = [this](const QString& folder) {
        // Fills `texts` without taking the lock, so it must be called before a batch starts
        // reading.
        QList<ScannedFile> files;
        for (int i = 0; i < 60; ++i) {
            files << indexedFileAt(QString("%1/f%2.txt").arg(folder).arg(i), i + 1);
            texts[files.last().path] = QString("text number %1").arg(i);
        }
        return files;
    };
    // Covers a stop that is already set before the batch starts, one raised by the very first file
    // and one raised in the middle of the work.
    for (const int stopAfter : {0, 1, 7}) {
        SCOPED_TRACE(stopAfter);
        // All rounds share one store, so each uses its own folder and the LIKE query below counts
        // only the rows of its round.
        const QString folder = QString("/s%1").arg(stopAfter);
        const QList<ScannedFile> files = filesUnder(folder);
        auto s = services();
        std::atomic<int> begun{0};
        std::atomic<bool> stopped{stopAfter == 0};
        const auto extract = s.readers.extractText;
        // The stop is raised while a file is being extracted, not between two files. The file that
        // raises it must therefore still be finished and saved.
        s.readers.extractText = [&](const QString& p, const QString& e) {
            if (++begun >= stopAfter)
                stopped = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return extract(p, e);
        };
        const QList<EnrichOutcome> out =
            EnrichRun::enrichConcurrently(files, store, false, 3, s, [&] { return stopped.load(); });
        // Every file that was begun yields an outcome, so a stop does not discard work in
        // progress.
        EXPECT_EQ(out.size(), begun.load());
        // The files begun before the stop are finished; at most one a worker
        // was begun as it came.
        EXPECT_LE(out.size(), std::max(0, stopAfter) + 2);
        EXPECT_EQ(count("SELECT COUNT(*) FROM analysis WHERE path LIKE '" + folder + "/%'"), out.size());
        for (const EnrichOutcome& o : out)
            EXPECT_EQ(count("SELECT COUNT(*) FROM analysis WHERE path='" + o.file.path + "'"), 1);
    }
    // Without a stop every file is done.
    EXPECT_EQ(EnrichRun::enrichConcurrently(filesUnder("/all"), store, false, 3, services(), {}).size(), 60);
}

TEST_F(EnrichRunTest, OutcomesComeInFinishingOrderAndReachTheMainThread)
{
    texts["/o/slow.txt"] = "slow file text";
    texts["/o/fast.txt"] = "fast file text";
    auto s = services();
    const auto extract = s.readers.extractText;
    // The slow file is first in the list but finishes about 400 ms later, so list order and
    // finishing order differ. The width of 2 below lets both start together.
    s.readers.extractText = [&](const QString& p, const QString& e) {
        if (p.contains("slow"))
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return extract(p, e);
    };
    QObject context;
    // Stays empty until the callback runs, which keeps "not delivered yet" apart from "delivered
    // an empty list".
    std::optional<QList<EnrichOutcome>> got;
    bool deliveredOnMain = false;
    // The store is a member of the fixture, so the shared pointer gets a deleter that does
    // nothing. The default one would delete an object that it does not own.
    const std::shared_ptr<SQLiteStore> shared(&store, [](SQLiteStore*) {});
    EnrichRun::startBatch({indexedFileAt("/o/slow.txt", 1), indexedFileAt("/o/fast.txt", 2)}, shared, false, 2, s, &context,
                          [&](QList<EnrichOutcome> o) {
                              deliveredOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
                              got = o;
                          });
    // The result arrives through the main thread's event loop, so the test has to process events
    // and cannot simply block. It gives up after 500 rounds of 5 ms, a little over 2.5 seconds.
    for (int i = 0; i < 500 && !got; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    ASSERT_TRUE(got);
    EXPECT_TRUE(deliveredOnMain);
    ASSERT_EQ(got->size(), 2);
    EXPECT_EQ((*got)[0].file.path, "/o/fast.txt");
    EXPECT_EQ((*got)[1].file.path, "/o/slow.txt");
}

TEST(EnrichIngest, CountersFeedAndCaps)
{
    EnrichRun::Progress p;
    p.enrichScoped = true;
    p.enrichFocusPath = "/a/Docs";
    p.enrichUniverseReady = 8;
    p.enrichUniverseTotal = 10;
    SuggestedRoot home;
    home.path = "/a";
    home.selected = true;
    SuggestedRoot drive;
    // The path and the URL differ on purpose: the counts for this source are kept under the URL's
    // local path, /media/u/Drive, and not under /old.
    drive.path = "/old";
    drive.url = QUrl::fromLocalFile("/media/u/Drive");
    drive.selected = true;
    SuggestedRoot off;
    // Not selected, so it must get no count of its own, although three of the files below lie in
    // it.
    off.path = "/a/Docs";
    off.selected = false;
    p.roots = {home, drive, off};
    p.rootCounts = {{"/a", 4}, {"/media/u/Drive", 100}};
    p.rootEnriched = {{"/a", 3}};
    // 58 old rows and five new ones make 63, three more than the feed keeps.
    for (int i = 0; i < 58; ++i) {
        EnrichResult r;
        r.preview = QString("old %1").arg(i);
        p.enrichResults << r;
    }
    p.enrichKickingOff = true;

    const auto outcome = [](const QString& path, qint64 id, bool vector) {
        EnrichOutcome o;
        o.file.path = path;
        o.file.id = id;
        o.computed.preview = path;
        if (vector)
            o.computed.vector = std::vector<float>{1};
        return o;
    };
    // Four paths lie under /a, three of them in the focus folder. /a/Docs2 only begins with the
    // same letters as /a/Docs and is not inside it. Only the picture carries a vector.
    EnrichRun::ingest(p, {outcome("/a/Docs/x.txt", 1, false), outcome("/a/Docs/deep/y.txt", 2, false),
                          outcome("/a/Docs2/z.txt", 3, false), outcome("/media/u/Drive/p.jpg", 4, true),
                          outcome("/a/Docs/w.txt", 5, false)});
    // Every outcome's id is recorded, including those outside the focus folder.
    EXPECT_EQ(p.analyzedIds, (QSet<qint64>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(p.hasEmbeddings);
    EXPECT_EQ(p.enrichUniverseReady, 10); // 8 + 3 in the folder, capped at the total
    EXPECT_EQ(p.rootEnriched.value("/a"), 4); // 3 + 4, capped at the source's count
    // This source had no entry in rootEnriched, so it starts from zero.
    EXPECT_EQ(p.rootEnriched.value("/media/u/Drive"), 1);
    EXPECT_FALSE(p.rootEnriched.contains("/a/Docs"));
    ASSERT_EQ(p.enrichResults.size(), 60);
    EXPECT_EQ(p.enrichResults[0].preview, "/a/Docs/w.txt"); // last outcome first
    EXPECT_EQ(p.enrichResults[4].preview, "/a/Docs/x.txt");
    // The new rows run backwards: w, p.jpg, z, y, x. Index 1 is therefore the picture, the one
    // outcome with a vector.
    EXPECT_TRUE(p.enrichResults[1].embedded);
    EXPECT_EQ(p.enrichResults[5].preview, "old 0");
    // Old rows move down by five, so index 59 holds old 54, and old 55 to 57 drop off the end.
    EXPECT_EQ(p.enrichResults[59].preview, "old 54");
    EXPECT_FALSE(p.enrichKickingOff);

    // Without a focus folder every outcome counts; an empty batch changes nothing.
    EnrichRun::Progress q;
    q.enrichScoped = true;
    q.enrichUniverseTotal = 100;
    EnrichRun::ingest(q, {outcome("/x/1", 1, false), outcome("/y/2", 2, false)});
    EXPECT_EQ(q.enrichUniverseReady, 2);
    q.enrichKickingOff = true;
    // The flag stays set because no outcome arrived. The batch with files above cleared it.
    EnrichRun::ingest(q, {});
    EXPECT_TRUE(q.enrichKickingOff);
}
