// The background enrichment pass on the state object over a real index: its
// stages in order, its batch sizes, its counters, and how it ends.
#include "tests/AppState/AppStateFixture.h"

#include "Model/Enrichment/EnrichRun.h"
#include "Model/Enrichment/Geo.h"
#include "Platform/SentenceEmbedding.h"

#include <QMutex>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

class BackgroundPass : public AppStateTest {
protected:
    void SetUp() override { EnrichmentState::vlmBackgroundEnabled = false; }

    void TearDown() override
    {
        if (state) {
            state->sources()->setScanning(true);
            state->enrichment()->scheduleTick();
            waitUntil([this] { return !state->enrichment()->bgRunning(); });
            // Let a stage's last worker hop come back before the home goes.
            waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; });
        }
        EnrichmentState::vlmBackgroundEnabled = false;
        AppStateTest::TearDown();
    }

    QList<ScannedFile> filesIn(const QString& folder, int n, const QString& ext = "txt")
    {
        QList<ScannedFile> out;
        for (int i = 0; i < n; ++i)
            out << fileEntry(QString("%1/f%2.%3").arg(folder).arg(i, 2, 10, QChar('0')).arg(ext));
        return out;
    }

    void analyse(const QString& where, const QString& summary = QString())
    {
        execOnStore("INSERT INTO analysis(path,summary,entities,method,analyzed_at) SELECT path,'" + summary
                    + "','','text',strftime('%s','now') FROM file WHERE " + where);
    }

    qint64 count(const QString& sql) { return dbText(sql).toLongLong(); }

    // The first extraction option and the AI features on: the pass writes
    // summaries (with the model the test makes available).
    void turnOnSummaries(EnrichmentState& enrich)
    {
        QList<ExtractOption> options = enrich.extractOptions();
        ASSERT_FALSE(options.isEmpty());
        options.first().on = true;
        enrich.setExtractOptions(options);
        enrich.setAiFeaturesEnabled(true);
    }

    // Records every enrichment event of the pass, in order.
    QMutex mutex;
    QStringList events;
    void note(const QString& e)
    {
        QMutexLocker lock(&mutex);
        events << e;
    }
};

} // namespace

TEST_F(BackgroundPass, RunsSummariesThenPassagesThenNewFilesAndEndsAtZero)
{
    const QString longText = QString("The harbour ferry leaves at seven every morning. ").repeated(8);
    addFiles({fileEntry("/lib/brief.pdf"), fileEntry("/lib/notes.md"), fileEntry("/lib/new1.txt"),
              fileEntry("/lib/new2.txt"), fileEntry("/lib/pic.jpg")});
    analyse("path = '/lib/brief.pdf'");              // no summary yet (and no passages)
    analyse("path = '/lib/notes.md'", "has one");   // summary present, no passages
    analyse("path = '/lib/pic.jpg'");                // an image never enters the passage backlog
    llm->isAvailable = true;
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    ASSERT_NO_FATAL_FAILURE(turnOnSummaries(enrich));

    enrich.services().backlogServices = [this, longText] {
        EnrichRun::Services svc;
        svc.readers.isOnlineOnly = [](const QString&) { return false; };
        svc.readers.extractText = [longText](const QString&, const QString&) {
            return std::optional<Content::Extracted>(Content::Extracted{longText, "text"});
        };
        svc.summarize = [this](const QString&, OnDeviceLLM::SummaryDepth) -> std::optional<QString> {
            note("summary");
            return QString("A ferry timetable");
        };
        svc.embedPassage = [this](const QString&) -> std::optional<std::vector<float>> {
            // The new files are untouched while the backlogs run.
            note(count("SELECT count(*) FROM analysis WHERE path LIKE '/lib/new%'") == 0 ? "passage" : "late passage");
            return std::vector<float>{1.0f, 0.0f};
        };
        return svc;
    };
    idleProbe->idle = 3600;
    s.enrichment()->startBackgroundEnrich();
    EXPECT_TRUE(enrich.bgRunning());
    ASSERT_TRUE(waitUntil([&] { return !enrich.bgRunning(); }, 60000));

    EXPECT_EQ(events.first(), "summary");
    EXPECT_EQ(events.count("summary"), 1);
    EXPECT_FALSE(events.contains("late passage"));
    EXPECT_EQ(dbText("SELECT summary FROM analysis WHERE path='/lib/brief.pdf'"), "A ferry timetable");
    EXPECT_TRUE(std::any_of(enrich.enrichResults().cbegin(), enrich.enrichResults().cend(),
                            [](const EnrichResult& r) { return r.method == "AI summary" && r.summary == "A ferry timetable"; }));
    // Both analysed documents got passages from ordinal 0; the photo none.
    EXPECT_EQ(count("SELECT count(*) FROM chunk WHERE ord = 0 AND path IN ('/lib/brief.pdf','/lib/notes.md')"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM chunk WHERE path = '/lib/pic.jpg'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM analysis WHERE path LIKE '/lib/new%'"), 2);
    EXPECT_EQ(enrich.bgRemaining(), 0);
    EXPECT_EQ(enrich.bgDoneSession(), 2);
    EXPECT_EQ(enrich.bgTotalEnriched(), 5);
    EXPECT_FALSE(enrich.enrichKickingOff());
}

TEST_F(BackgroundPass, BatchesHoldFourFilesWhileCaptionsRunInTheBackground)
{
    for (const bool captions : {false, true}) {
        SCOPED_TRACE(captions ? "with captions" : "without");
        const QString folder = captions ? "/with" : "/without";
        addFiles(filesIn(folder, 10));
        AppState& s = state ? *state : start();
        idleProbe->idle = 3600;
        QList<qint64> steps;
        const auto c = QObject::connect(s.enrichment(), &EnrichmentState::bgDoneSessionChanged, [&] {
            if (s.enrichment()->bgDoneSession() > 0)
                steps << s.enrichment()->bgDoneSession();
        });
        EnrichmentState::vlmBackgroundEnabled = captions;
        s.enrichment()->startBackgroundEnrich();
        ASSERT_TRUE(waitUntil([&] { return !s.enrichment()->bgRunning(); }, 60000));
        QObject::disconnect(c);
        EXPECT_EQ(steps, captions ? QList<qint64>({4, 8, 10}) : QList<qint64>({10}));
        EXPECT_EQ(count("SELECT count(*) FROM analysis WHERE path LIKE '" + folder + "/%'"), 10);
    }
}

TEST_F(BackgroundPass, BatchesHoldThirtyFilesForEachWorker)
{
    // Every batch waits for its slowest file: the workers share batches that
    // give each of them thirty files, in low-memory mode (one worker) thirty.
    const int width = EnrichRun::parallelWidth(false, false);
    ASSERT_GE(width, 2);
    for (const bool lowMemory : {false, true}) {
        SCOPED_TRACE(lowMemory ? "low memory" : "all workers");
        const QString folder = lowMemory ? "/low" : "/wide";
        const int files = 30 * width + 7;
        addFiles(filesIn(folder, files));
        AppState& s = state ? *state : start();
        idleProbe->idle = 3600;
        s.enrichment()->setLowMemoryMode(lowMemory);
        QList<qint64> steps;
        const auto c = QObject::connect(s.enrichment(), &EnrichmentState::bgDoneSessionChanged, [&] {
            if (s.enrichment()->bgDoneSession() > 0)
                steps << s.enrichment()->bgDoneSession();
        });
        s.enrichment()->startBackgroundEnrich();
        ASSERT_TRUE(waitUntil([&] { return !s.enrichment()->bgRunning(); }, 120000));
        QObject::disconnect(c);
        QList<qint64> want;
        const int batch = lowMemory ? 30 : 30 * width;
        for (int done = batch; done < files; done += batch)
            want << done;
        want << files;
        EXPECT_EQ(steps, want);
        EXPECT_EQ(count("SELECT count(*) FROM analysis WHERE path LIKE '" + folder + "/%'"), files);
    }
}

// The pass runs its batches overlapped: the next batch's files are begun
// while the one before is still saved. When the user comes back the pass
// stops at its workers' next file and fetches no further batch, whether the
// pass sees it at a batch's end or the schedule's tick stops it; so does a
// pass whose state goes away (the app quitting). The files begun are saved,
// and a later pass does the rest, each file once.
TEST_F(BackgroundPass, TheRuleTurningFalseStopsThePassAtItsNextFile)
{
    enum class Seen { atABatchsEnd, byTheTick, stateGone };
    for (const Seen seen : {Seen::atABatchsEnd, Seen::byTheTick, Seen::stateGone}) {
        SCOPED_TRACE(seen == Seen::atABatchsEnd ? "at a batch's end"
                     : seen == Seen::byTheTick  ? "by the tick"
                                                : "the state gone");
        const QString folder = seen == Seen::atABatchsEnd ? "/end" : seen == Seen::byTheTick ? "/tick" : "/gone";
        // Newest last, in batches of four: f23 to f20 first, then f19 to f16,
        // and so on to f03 to f00.
        QList<ScannedFile> files = filesIn(folder, 24);
        for (int i = 0; i < files.size(); ++i)
            files[i].modified = 1000 + i;
        addFiles(files);
        EnrichmentState* enrich = (state ? *state : start()).enrichment();
        idleProbe->idle = 3600;
        EnrichmentState::vlmBackgroundEnabled = true; // batches of four files

        // The first batch's last file ends only once the second batch began,
        // and the second batch's files wait until the user is back and the
        // pass was told: at most four batches are held, so the sixth can be
        // fetched only after the user came back.
        std::mutex m;
        std::condition_variable cv;
        bool secondBegun = false;
        bool released = false;
        int pass = 1;
        std::map<int, QStringList> reads; // by pass
        const auto release = [&] {
            {
                std::lock_guard lock(m);
                released = true;
            }
            cv.notify_all();
        };
        const auto readers = [&, folder] {
            EnrichRun::Services svc = EnrichRun::Services::device();
            svc.readers.isOnlineOnly = [](const QString&) { return false; };
            svc.readers.extractText = [&, folder](const QString& path, const QString&) {
                std::unique_lock lock(m);
                reads[pass] << path;
                const int n = path.mid(folder.size() + 2, 2).toInt();
                if (n == 20)
                    cv.wait_for(lock, std::chrono::seconds(30), [&] { return secondBegun; });
                if (n >= 16 && n < 20) {
                    secondBegun = true;
                    cv.notify_all();
                    cv.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
                }
                return std::optional<Content::Extracted>(Content::Extracted{QString("tide tables"), "text"});
            };
            return svc;
        };
        enrich->services().passServices = readers;
        bool told = false;
        const auto c = QObject::connect(enrich, &EnrichmentState::bgDoneSessionChanged, [&] {
            if (enrich->bgDoneSession() == 0 || told)
                return;
            told = true;
            if (seen != Seen::stateGone)
                idleProbe->idle = 1; // the user is back
            if (seen == Seen::byTheTick)
                enrich->scheduleTick();
            if (seen == Seen::stateGone)
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [&] {
                        enrich = nullptr;
                        state.reset();
                        release();
                    },
                    Qt::QueuedConnection);
            else // once the pass has been told, the waiting files go on
                QMetaObject::invokeMethod(enrich, release, Qt::QueuedConnection);
        });
        enrich->startBackgroundEnrich();
        ASSERT_TRUE(waitUntil([&] { return released && (!enrich || !enrich->bgRunning()); }, 60000));
        // Its workers have left (the begun files saved) once the pool is idle.
        ASSERT_TRUE(waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 60000));
        QObject::disconnect(c);
        const qint64 stored = count("SELECT count(*) FROM analysis WHERE path LIKE '" + folder + "/%'");
        EXPECT_EQ(stored, reads[1].size()); // every begun file is saved
        EXPECT_GT(stored, 4);               // the second batch was begun before the first was saved
        for (const QString& path : reads[1])
            EXPECT_GE(path.mid(folder.size() + 2, 2).toInt(), 4) << "the sixth batch was fetched: " << path.toStdString();
        if (seen == Seen::atABatchsEnd) {
            EXPECT_EQ(enrich->bgDoneSession(), stored);
            EXPECT_EQ(enrich->bgRemaining(), 24 - stored);
        }

        {
            std::lock_guard lock(m);
            pass = 2;
        }
        if (!enrich) {
            enrich = start().enrichment();
            enrich->services().passServices = readers;
        }
        idleProbe->idle = 3600;
        enrich->startBackgroundEnrich();
        ASSERT_TRUE(waitUntil([&] { return !enrich->bgRunning(); }, 60000));
        ASSERT_TRUE(waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 60000));
        EXPECT_EQ(count("SELECT count(*) FROM analysis WHERE path LIKE '" + folder + "/%'"), 24);
        QStringList all = reads[1] + reads[2];
        all.sort();
        QStringList want;
        for (const ScannedFile& f : files)
            want << f.path;
        EXPECT_EQ(all, want); // each file read once over both passes
    }
}

// Cheap types first: every document is read before any image, every image
// before any spreadsheet, whatever their dates (the spreadsheets are newest).
TEST_F(BackgroundPass, EachTierEndsBeforeTheNextBegins)
{
    QList<ScannedFile> files = filesIn("/mix", 8, "xlsx") + filesIn("/mix", 8, "jpg") + filesIn("/mix", 8, "txt");
    for (int i = 0; i < files.size(); ++i)
        files[i].modified = 2000 - i;
    addFiles(files);
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    enrich.services().passServices = [this] {
        EnrichRun::Services svc = EnrichRun::Services::device();
        svc.readers.isOnlineOnly = [](const QString&) { return false; };
        svc.readers.extractText = [this](const QString& path, const QString&) {
            note(path.section('.', -1));
            return std::optional<Content::Extracted>(Content::Extracted{QString("tide tables"), "text"});
        };
        svc.readers.imageVision = [](const QString&) { return Content::ImageVision{}; };
        svc.readers.imageMetadata = [](const QString&) { return std::optional<ImageMeta>(); };
        return svc;
    };
    idleProbe->idle = 3600;
    enrich.startBackgroundEnrich();
    ASSERT_TRUE(waitUntil([&] { return !enrich.bgRunning(); }, 60000));
    EXPECT_EQ(count("SELECT count(*) FROM analysis WHERE path LIKE '/mix/%'"), 24);
    QMutexLocker lock(&mutex);
    EXPECT_EQ(events, QStringList(8, "txt") + QStringList(8, "jpg") + QStringList(8, "xlsx"));
}

TEST_F(BackgroundPass, ANewerStartMakesTheOlderPassStaleWithoutClearingItsFlag)
{
    addFiles(filesIn("/lib", 40));
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    idleProbe->idle = 3600;
    s.enrichment()->startBackgroundEnrich();
    const qint64 first = enrich.bgToken;
    s.enrichment()->startBackgroundEnrich();
    EXPECT_EQ(enrich.bgToken, first + 1);
    EXPECT_EQ(enrich.bgDoneSession(), 0);
    // The stale pass must not report "not running" while the new one works.
    bool sawStopWhileRunning = false;
    QObject::connect(s.enrichment(), &EnrichmentState::bgRunningChanged, [&] {
        if (!enrich.bgRunning() && count("SELECT count(*) FROM analysis") < 40)
            sawStopWhileRunning = true;
    });
    ASSERT_TRUE(waitUntil([&] { return !enrich.bgRunning(); }, 60000));
    EXPECT_FALSE(sawStopWhileRunning);
    EXPECT_EQ(count("SELECT count(*) FROM analysis"), 40);
    EXPECT_EQ(enrich.bgDoneSession(), 40);
}

TEST_F(BackgroundPass, AQueuedJobStopsThePassWhichRestartsWhenTheQueueRunsDry)
{
    addFiles(filesIn("/lib", 40) + filesIn("/job", 2));
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    idleProbe->idle = 3600;
    s.enrichment()->startBackgroundEnrich();
    EnrichJob j;
    j.scope = QString("/job");
    j.total = 2;
    enrich.prependJob(j);
    EXPECT_FALSE(enrich.bgRunning());
    EXPECT_TRUE(enrich.bgPausedForQueue);
    ASSERT_TRUE(waitUntil([&] { return !enrich.enrichRunning(); }, 60000));
    EXPECT_FALSE(enrich.bgPausedForQueue);
    EXPECT_TRUE(enrich.bgRunning() || count("SELECT count(*) FROM analysis") == 42);
    ASSERT_TRUE(waitUntil([&] { return !enrich.bgRunning(); }, 60000));
    EXPECT_EQ(count("SELECT count(*) FROM analysis"), 42);
}

// A document that gives no passage (a scanned PDF without text) or no summary
// is read once; the passes after it leave it alone until the file changes.
TEST_F(BackgroundPass, AFileThatGivesNothingIsNotReadAgainUntilItChanges)
{
    addFiles({fileEntry("/lib/scan1.pdf"), fileEntry("/lib/scan2.pdf"), fileEntry("/lib/notes.md")});
    analyse("1");
    llm->isAvailable = true;
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    ASSERT_NO_FATAL_FAILURE(turnOnSummaries(enrich));
    const QString longText = QString("Notes on the tide tables of the northern harbour. ").repeated(8);
    enrich.services().backlogServices = [this, longText] {
        EnrichRun::Services svc;
        svc.readers.isOnlineOnly = [](const QString&) { return false; };
        svc.readers.extractText = [this, longText](const QString& path, const QString&) {
            note("read " + path);
            // The scans have no text layer; the notes have text.
            return std::optional<Content::Extracted>(
                Content::Extracted{path.endsWith(".md") ? longText : QString(), "text"});
        };
        svc.summarize = [](const QString&, OnDeviceLLM::SummaryDepth) -> std::optional<QString> {
            return QString(); // the model leaves the notes' summary empty
        };
        svc.embedPassage = [](const QString&) -> std::optional<std::vector<float>> {
            return std::vector<float>{1.0f, 0.0f};
        };
        return svc;
    };
    idleProbe->idle = 3600;
    const auto pass = [&] {
        events.clear();
        s.enrichment()->startBackgroundEnrich();
        EXPECT_TRUE(waitUntil([&] { return !enrich.bgRunning(); }, 60000));
        waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; });
        QStringList reads = events;
        reads.sort();
        return reads;
    };
    // First pass: each document is read for its summary and the scans (no
    // passage yet) for their passages; the notes get passages.
    EXPECT_EQ(pass(), (QStringList{"read /lib/notes.md", "read /lib/notes.md", "read /lib/scan1.pdf",
                                   "read /lib/scan1.pdf", "read /lib/scan2.pdf", "read /lib/scan2.pdf"}));
    EXPECT_EQ(count("SELECT count(*) FROM chunk WHERE path = '/lib/notes.md'"), 1);
    // Nothing changed: nothing is read again.
    EXPECT_EQ(pass(), QStringList());
    EXPECT_EQ(pass(), QStringList());
    // The scan saved again is read again, for both stages.
    execOnStore("UPDATE file SET modified = modified + 60 WHERE path = '/lib/scan2.pdf'");
    EXPECT_EQ(pass(), (QStringList{"read /lib/scan2.pdf", "read /lib/scan2.pdf"}));
}

// After a pass that ran to its end and found the index as it began, the
// schedule's tick starts no pass (each would read the whole index to find
// nothing) until the index changes: a new file brings one, which enriches it,
// and the pass after that settles again. Any other start still runs.
TEST_F(BackgroundPass, TheTickStartsNoPassWhileTheIndexIsAsTheLastPassLeftIt)
{
    addFiles(filesIn("/lib", 3));
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    idleProbe->idle = 3600;
    int starts = 0;
    QObject::connect(&enrich, &EnrichmentState::bgRunningChanged, [&] {
        if (enrich.bgRunning())
            ++starts;
    });
    // Until no pass runs and no worker's answer is still on its way.
    const auto quiet = [&] {
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(waitUntil(
                [&] { return !enrich.bgRunning() && QThreadPool::globalInstance()->activeThreadCount() == 0; }, 60000));
            QCoreApplication::processEvents();
        }
    };
    const auto ticks = [&](int n) {
        const int before = starts;
        for (int i = 0; i < n; ++i) {
            enrich.scheduleTick();
            quiet();
        }
        return starts - before;
    };
    quiet();
    s.enrichment()->startBackgroundEnrich();
    quiet();
    EXPECT_EQ(count("SELECT count(*) FROM analysis"), 3);
    // That pass wrote; the next finds nothing and settles.
    EXPECT_EQ(ticks(1), 1);
    ASSERT_TRUE(enrich.settledPass);
    EXPECT_EQ(ticks(3), 0);

    addFiles(filesIn("/more", 1));
    EXPECT_EQ(ticks(1), 1);
    EXPECT_EQ(count("SELECT count(*) FROM analysis WHERE path LIKE '/more/%'"), 1);
    EXPECT_EQ(ticks(1), 1);
    EXPECT_EQ(ticks(2), 0);

    // A start of another kind (a scan's end, a setting) runs all the same.
    const int before = starts;
    s.enrichment()->startBackgroundEnrich();
    quiet();
    EXPECT_EQ(starts, before + 1);
}

// The pass's end hands back the page cache the enrichment writer filled (its
// cache is large, for the word index merges): the app at rest keeps none of it.
TEST_F(BackgroundPass, ItsEndEmptiesTheEnrichmentWritersPageCache)
{
    addFiles(filesIn("/lib", 3, "md"));
    analyse("1", "has one"); // analysed, no passages yet: the passage stage reads them
    execOnStore("CREATE TABLE bulk(x BLOB)");
    execOnStore("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 20000) "
                "INSERT INTO bulk SELECT randomblob(400) FROM n");
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    const auto writerCache = [this] {
        qint64 used = -1;
        for (const auto& [name, conn] : StoreTestPeer::connections(*store))
            if (std::string(name) == "write queue") {
                int current = 0, highest = 0;
                sqlite3_db_status(conn, SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0);
                used = current;
            }
        return used;
    };
    execOnStore("SELECT count(*) FROM bulk"); // the writer's cache holds the table
    ASSERT_GT(writerCache(), 4 * 1024 * 1024);
    // Each file read fills it again, so the pass's own last steps find it full.
    std::atomic<qint64> filled{0};
    enrich.services().backlogServices = [this, &filled, writerCache] {
        EnrichRun::Services svc;
        svc.readers.isOnlineOnly = [](const QString&) { return false; };
        svc.readers.extractText = [this, &filled, writerCache](const QString&, const QString&) {
            StoreTestPeer::execOnWriteQueue(*store, "SELECT count(*) FROM bulk");
            filled = writerCache();
            return std::optional<Content::Extracted>(
                Content::Extracted{QString("Tide tables of the northern harbour. ").repeated(8), "text"});
        };
        svc.embedPassage = [](const QString&) -> std::optional<std::vector<float>> {
            return std::vector<float>{1.0f, 0.0f};
        };
        return svc;
    };
    // The shared embedder keeps the word vectors of what it was last asked.
    ASSERT_FALSE(SentenceEmbedding::shared().vector("Tide tables of the northern harbour").empty());
    ASSERT_GT(SentenceEmbedding::shared().keptWords(), 0u);
    // The city table, loaded by the first text's entities.
    const std::weak_ptr<const Geo::CityTable> cities = Geo::shared();
    ASSERT_FALSE(cities.expired());
    idleProbe->idle = 3600;
    enrich.startBackgroundEnrich();
    ASSERT_TRUE(waitUntil([&] { return !enrich.bgRunning(); }, 60000));
    waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; });
    EXPECT_EQ(count("SELECT count(DISTINCT path) FROM chunk WHERE path LIKE '/lib/%'"), 3);
    ASSERT_GT(filled.load(), 4 * 1024 * 1024);
    // What it holds now is what the pass's last steps read after the release.
    EXPECT_LT(writerCache(), 1024 * 1024);
    EXPECT_EQ(SentenceEmbedding::shared().keptWords(), 0u);
    EXPECT_TRUE(cities.expired());
}
