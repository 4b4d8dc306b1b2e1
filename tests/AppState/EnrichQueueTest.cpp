// The enrichment job queue on the state object, over a real index: jobs
// drain in order, page through the index, book their results, and answer
// pause, removal, clearing and a failed query as the user would expect.
#include "tests/AppState/AppStateFixture.h"

#include "Model/Engines/CloudSettings.h"
#include "Model/Enrichment/EnrichQueue.h"
#include "Model/Enrichment/EnrichRun.h"
#include "Platform/Desktop/SecretStore.h"
#include "tests/support/SilentKeyring.h"
#include "tests/support/StoreTestPeer.h"

#include <future>
#include <thread>

namespace {

// Holds the store's writer from its making until release() (or its end),
// so that saves queue up behind it.
class HeldWriter {
public:
    explicit HeldWriter(SQLiteStore& store)
        : m_thread([this, &store] {
              auto lock = StoreTestPeer::holdWriteQueue(store);
              m_held.set_value();
              m_release.get_future().wait();
          })
    {
        m_held.get_future().wait();
    }
    ~HeldWriter() { release(); }
    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_release.set_value();
        m_thread.join();
    }

private:
    std::promise<void> m_held;
    std::promise<void> m_release;
    bool m_released = false;
    std::thread m_thread;
};

using Status = EnrichJob::Status;

class EnrichQueueState : public AppStateTest {
protected:
    // `n` text files under `folder`, all modified in the same second.
    QList<ScannedFile> filesIn(const QString& folder, int n, const QString& ext = "txt")
    {
        QList<ScannedFile> out;
        for (int i = 0; i < n; ++i)
            out << fileEntry(QString("%1/f%2.%3").arg(folder).arg(i, 2, 10, QChar('0')).arg(ext));
        return out;
    }

    qint64 analysedUnder(const QString& folder)
    {
        return dbText("SELECT count(*) FROM analysis WHERE path LIKE '" + folder + "/%'").toLongLong();
    }

    EnrichJob scopedJob(const QString& folder, qint64 total)
    {
        EnrichJob j;
        j.label = folder.section('/', -1);
        j.detail = "everything in " + j.label;
        j.scope = folder;
        j.total = total;
        return j;
    }

    const EnrichJob* job(const QUuid& id)
    {
        for (const EnrichJob& j : state->enrichment()->enrichQueue())
            if (j.id == id)
                return &j;
        return nullptr;
    }

    bool hasStatus(const QUuid& id, Status s)
    {
        const EnrichJob* j = job(id);
        return j && j->status == s;
    }

    void TearDown() override
    {
        if (state)
            waitUntil([this] { return !state->enrichment()->enrichRunning() && !state->enrichment()->bgRunning(); }, 30000);
        AppStateTest::TearDown();
        CloudSettings::shared().rebind(Settings(), SecretStore::keyring());
    }
};

} // namespace

TEST_F(EnrichQueueState, ACursorJobEnrichesEveryPendingFileOfItsFolderAcrossBatches)
{
    addFiles(filesIn("/lib/a", 35) + filesIn("/lib/ab", 2) + filesIn("/lib/b", 3));
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    enrich.setLowMemoryMode(true); // one worker: batches of 30
    const EnrichJob j = scopedJob("/lib/a", 35);
    enrich.prependJob(j);
    ASSERT_TRUE(waitUntil([&] { return hasStatus(j.id, Status::done); }, 60000));
    // 35 files in the same second span two batches of 30; none is missed or
    // fetched twice, and neighbours that share the prefix stay out.
    EXPECT_EQ(analysedUnder("/lib/a"), 35);
    EXPECT_EQ(analysedUnder("/lib/ab"), 0);
    EXPECT_EQ(analysedUnder("/lib/b"), 0);
    EXPECT_EQ(job(j.id)->done, 35);
    EXPECT_EQ(enrich.enrichDone(), 35);
    EXPECT_EQ(enrich.enrichTotal(), 35);
    EXPECT_EQ(s.facts()->analyzedIds().size(), 35);
    ASSERT_TRUE(waitUntil([&] { return !enrich.enrichRunning(); }));
    EXPECT_FALSE(enrich.activeJobID);
}

TEST_F(EnrichQueueState, ACursorJobFetchesThirtyFilesForEachWorker)
{
    // Every batch waits for its slowest file: the workers share batches that
    // give each of them thirty files.
    const int width = EnrichRun::parallelWidth(false, false);
    ASSERT_GE(width, 2);
    const int files = 30 * width + 5;
    addFiles(filesIn("/lib/a", files));
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    enrich.setLowMemoryMode(false);
    QList<qint64> steps;
    QObject::connect(&enrich, &EnrichmentState::enrichDoneChanged, [&] {
        if (enrich.enrichDone() > 0 && (steps.isEmpty() || steps.last() != enrich.enrichDone()))
            steps << enrich.enrichDone();
    });
    const EnrichJob j = scopedJob("/lib/a", files);
    enrich.prependJob(j);
    ASSERT_TRUE(waitUntil([&] { return hasStatus(j.id, Status::done); }, 120000));
    EXPECT_EQ(steps, QList<qint64>({30 * width, files}));
    EXPECT_EQ(analysedUnder("/lib/a"), files);
}

TEST_F(EnrichQueueState, AListJobOfAnalysedFilesEndsAtOnceAsDone)
{
    AppState& s = start();
    QList<ScannedFile> files = filesIn("/lib", 3);
    for (int i = 0; i < files.size(); ++i)
        files[i].id = 100 + i;
    s.facts()->setAnalyzedIds({100, 101, 102});
    EnrichJob j;
    j.files = files;
    j.total = 3;
    s.enrichment()->appendJob(j);
    ASSERT_TRUE(waitUntil([&] { return hasStatus(j.id, Status::done); }));
    EXPECT_EQ(job(j.id)->done, 3);
    EXPECT_EQ(dbText("SELECT count(*) FROM analysis"), "0");
}

TEST_F(EnrichQueueState, RemovingTheRunningJobCancelsItAndStartsTheNext)
{
    // More files than the job can save while the store's writer is held (a
    // full queue of saves taken, a full queue waiting, one a worker), so
    // that the removal comes before its last file however fast the machine
    // is: on two cores the whole job could otherwise end before it.
    const int width = EnrichRun::parallelWidth(false, false);
    const int files = std::max(3 * EnrichRun::batchFiles(EnrichQueue::kCursorBatch, width),
                               int(2 * SQLiteStore::kMaxQueuedSaves) + width + 1);
    addFiles(filesIn("/lib/a", files) + filesIn("/lib/b", 2));
    // A keyring that never answers: applying a batch refreshes the offered
    // engines, which read the cloud key; the main thread must not wait for
    // the keyring there (it waited out its whole answer time, with the
    // queue and the window stalled behind it).
    auto keyring = std::make_shared<SilentKeyring>();
    keyring->silence = std::chrono::seconds(30);
    CloudSettings::shared().rebind(Settings(), keyring);
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    enrich.setLowMemoryMode(false);
    const EnrichJob a = scopedJob("/lib/a", files);
    const EnrichJob b = scopedJob("/lib/b", 2);
    SQLiteStore& store = s.store();
    HeldWriter writer(store);
    enrich.prependJob(a);
    const bool running = waitUntil([&] { return hasStatus(a.id, Status::running); });
    enrich.prependJob(b); // waits behind the running job, not ahead of it
    const bool behind = enrich.enrichQueue().size() > 1 && enrich.enrichQueue().at(1).id == b.id;

    enrich.removeJob(a.id);
    writer.release();
    ASSERT_TRUE(running);
    EXPECT_TRUE(behind);
    EXPECT_TRUE(hasStatus(a.id, Status::cancelled));
    EXPECT_EQ(enrich.enrichTotal(), 2); // the cancelled job no longer counts
    ASSERT_TRUE(waitUntil([&] { return hasStatus(b.id, Status::done); }, 20000));
    EXPECT_EQ(keyring->mainThreadAsks, 0);
    EXPECT_EQ(analysedUnder("/lib/b"), 2);
    EXPECT_LT(analysedUnder("/lib/a"), files);
    EXPECT_TRUE(hasStatus(a.id, Status::cancelled));

    enrich.clearFinishedJobs();
    EXPECT_TRUE(enrich.enrichQueue().isEmpty());
    EXPECT_EQ(enrich.enrichTotal(), 0);
}

TEST_F(EnrichQueueState, RemovingTheRunningJobStopsItsBatchAtTheNextFile)
{
    // The store's writer is held, so the job's first batch stops with every
    // worker waiting for room to queue its save, well inside the batch: the
    // writer took at most a full queue of saves, a full queue waits behind
    // it, and each worker holds one more file.
    const int width = EnrichRun::parallelWidth(false, false);
    const int batch = EnrichRun::batchFiles(EnrichQueue::kCursorBatch, width);
    const int computedAtMost = int(2 * SQLiteStore::kMaxQueuedSaves) + width;
    if (batch <= computedAtMost)
        GTEST_SKIP() << "a batch of " << batch << " files fits in the writer's queue on " << width << " workers";
    addFiles(filesIn("/lib/a", 2 * batch) + filesIn("/lib/b", 2));
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    enrich.setLowMemoryMode(false);
    SQLiteStore& store = s.store();
    HeldWriter writer(store);
    const EnrichJob a = scopedJob("/lib/a", 2 * batch);
    const EnrichJob b = scopedJob("/lib/b", 2);
    enrich.prependJob(a);
    const bool full = waitUntil([&] { return StoreTestPeer::queuedSaves(store) == SQLiteStore::kMaxQueuedSaves; }, 30000);
    enrich.prependJob(b);
    enrich.removeJob(a.id);
    writer.release();
    ASSERT_TRUE(full);
    ASSERT_TRUE(waitUntil([&] { return hasStatus(b.id, Status::done); }, 30000));
    ASSERT_TRUE(waitUntil([&] { return !enrich.enrichRunning(); }));
    // What the workers had finished is saved; nothing after it was read.
    const qint64 saved = analysedUnder("/lib/a");
    EXPECT_GE(saved, qint64(SQLiteStore::kMaxQueuedSaves));
    EXPECT_LE(saved, computedAtMost);
    EXPECT_EQ(analysedUnder("/lib/b"), 2);
}

TEST_F(EnrichQueueState, PauseRequeuesTheJobAndResumingFinishesItWithoutRedoingFiles)
{
    addFiles(filesIn("/lib/a", 70));
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    enrich.setLowMemoryMode(true); // one worker: three batches of 30 or fewer to pause between
    const EnrichJob j = scopedJob("/lib/a", 70);
    // Paused as the first batch's outcomes arrive: the next batch is already
    // running then, and the run ends well before the job's last file.
    bool pausedOnce = false;
    const QMetaObject::Connection pauser = QObject::connect(&enrich, &EnrichmentState::enrichDoneChanged, [&] {
        if (!pausedOnce && enrich.enrichDone() > 0) {
            pausedOnce = true;
            enrich.pauseEnrichment();
        }
    });
    enrich.prependJob(j);
    ASSERT_TRUE(waitUntil([&] { return pausedOnce; }, 60000));
    EXPECT_LT(enrich.enrichDone(), 70);
    EXPECT_TRUE(hasStatus(j.id, Status::queued));
    EXPECT_TRUE(enrich.enrichPaused());
    EXPECT_FALSE(enrich.enrichRunning());
    EXPECT_EQ(s.shell()->toastMsg(), "Paused making files searchable");
    enrich.ensureDrain(); // paused: nothing starts
    EXPECT_FALSE(enrich.enrichRunning());

    enrich.toggleEnrichPause();
    EXPECT_EQ(s.shell()->toastMsg(), "Resumed");
    ASSERT_TRUE(waitUntil([&] { return hasStatus(j.id, Status::done); }, 60000));
    EXPECT_EQ(analysedUnder("/lib/a"), 70);
    EXPECT_EQ(dbText("SELECT count(*) FROM analysis"), "70");
    QObject::disconnect(pauser);
}

TEST_F(EnrichQueueState, AFailedBatchQueryFailsTheJobWithAMessage)
{
    addFiles(filesIn("/lib/a", 3));
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    execOnStore("DROP TABLE analysis");
    const EnrichJob j = scopedJob("/lib/a", 3);
    enrich.prependJob(j);
    ASSERT_TRUE(waitUntil([&] { return hasStatus(j.id, Status::failed); }));
    EXPECT_FALSE(job(j.id)->message.isEmpty());
    EXPECT_EQ(job(j.id)->done, 0);
    EXPECT_EQ(s.shell()->toastMsg(), job(j.id)->message);
    EXPECT_EQ(enrich.enrichTotal(), 0);

    // A request whose count fails queues nothing and does not call the folder searchable.
    enrich.enqueueScopedEnrich("a", "everything in a", QString("/lib/a"), {}, "Making a searchable");
    ASSERT_TRUE(waitUntil([&] { return s.shell()->toastMsg() && s.shell()->toastMsg()->startsWith("Couldn"); }));
    EXPECT_FALSE(s.shell()->toastMsg()->contains("already searchable"));
    EXPECT_EQ(enrich.enrichQueue().size(), 1);
}

TEST_F(EnrichQueueState, ScopedRequestsCountWhatIsLeft)
{
    addFiles(filesIn("/lib/done", 12) + filesIn("/lib/one", 1) + filesIn("/lib/part", 10) + filesIn("/lib/pics", 4, "jpg"));
    execOnStore("INSERT INTO analysis(path,summary,entities,method,analyzed_at) SELECT path,'','','text',strftime('%s','now') FROM file "
                "WHERE path LIKE '/lib/done/%' OR path LIKE '/lib/one/%' OR path IN ('/lib/part/f00.txt',"
                "'/lib/part/f01.txt','/lib/part/f02.txt') OR path = '/lib/pics/f00.jpg'");
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    enrich.setEnrichPaused(true); // count and queue only

    const auto request = [&](const QString& folder, const QSet<QString>& groups) {
        const qsizetype before = enrich.enrichQueue().size();
        s.shell()->setToastMsg(std::nullopt);
        enrich.enqueueScopedEnrich(folder.section('/', -1), "the detail", folder, groups, "queued toast");
        EXPECT_TRUE(waitUntil([&] { return s.shell()->toastMsg().has_value(); }));
        return enrich.enrichQueue().size() > before ? std::optional<EnrichJob>(enrich.enrichQueue().first()) : std::nullopt;
    };

    EXPECT_FALSE(request("/lib/done", {}));
    EXPECT_EQ(s.shell()->toastMsg(), QString::fromUtf8("\u201Cdone\u201D is already searchable \u2014 12 files"));
    EXPECT_FALSE(request("/lib/one", {}));
    EXPECT_EQ(s.shell()->toastMsg(), QString::fromUtf8("\u201Cone\u201D is already searchable \u2014 1 file"));

    const auto part = request("/lib/part", {});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->total, 7);
    EXPECT_EQ(part->detail, QString::fromUtf8("7 to make searchable \u00B7 3 already done"));
    EXPECT_FALSE(part->exts);
    EXPECT_EQ(s.shell()->toastMsg(), "queued toast");
    EXPECT_TRUE(enrich.enrichFeedOpen());

    const auto pics = request("/lib/pics", {"Images"});
    ASSERT_TRUE(pics);
    EXPECT_EQ(pics->total, 3);
    EXPECT_EQ(pics->detail, QString::fromUtf8("3 to make searchable \u00B7 1 already done \u00B7 Images"));
    ASSERT_TRUE(pics->exts);
    EXPECT_TRUE(pics->exts->contains("jpg"));
    EXPECT_FALSE(pics->exts->contains("txt"));

    // A fresh folder keeps the given detail.
    addFiles(filesIn("/lib/new", 2));
    const auto fresh = request("/lib/new", {});
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->detail, "the detail");
    enrich.clearQueue();
    EXPECT_FALSE(enrich.enrichPaused()); // clearing the queue ends the pause too
    EXPECT_EQ(s.shell()->toastMsg(), "Queue cleared");
}

TEST_F(EnrichQueueState, APrioritisedFolderGoesFirstAndTheFeedGrowsByTen)
{
    addFiles(filesIn("/lib/a", 2) + filesIn("/lib/first", 4));
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    enrich.setEnrichPaused(true);
    enrich.prependJob(scopedJob("/lib/a", 2));
    QStringList asked;
    QObject::connect(s.enrichment(), &EnrichmentState::enrichFolderChooserRequested,
                     [&](const QString& accept, const QString& message) { asked << accept << message; });
    enrich.prioritiseEnrichFolder();
    EXPECT_EQ(asked, QStringList({"Prioritise", "Make this folder searchable first"}));
    enrich.prioritiseEnrichFolderChosen(QUrl::fromLocalFile("/lib/first"));
    ASSERT_EQ(enrich.enrichQueue().size(), 2);
    EXPECT_EQ(enrich.enrichQueue().first().label, "first");
    EXPECT_EQ(enrich.enrichQueue().first().detail, "everything in first");
    EXPECT_EQ(enrich.enrichQueue().first().total, 4);
    EXPECT_EQ(s.shell()->toastMsg(), "Prioritising first");
    EXPECT_EQ(enrich.enrichTotal(), 6);

    QList<EnrichResult> feed(25);
    enrich.setEnrichResults(feed);
    enrich.setEnrichFeedShown(10);
    enrich.moreEnrichFeed();
    EXPECT_EQ(enrich.enrichFeedShown(), 20);
    enrich.moreEnrichFeed();
    EXPECT_EQ(enrich.enrichFeedShown(), 25);
    enrich.clearQueue();
}

TEST_F(EnrichQueueState, BulkEnrichQueuesTheSelectedFilesAndGoesToTheEnrichStep)
{
    addFiles(filesIn("/lib", 3));
    AppState& s = start();
    EnrichmentState& enrich = *s.enrichment();
    const std::vector<ScannedFile> rows = store->files({1, 2, 3});
    ASSERT_EQ(rows.size(), 3u);
    ScannedFile folder = fileEntry("/lib/sub", 0, true);
    folder.id = 99;
    QList<ScannedFile> shown(rows.begin(), rows.end());
    shown << folder;
    s.find()->setDisplayResults(shown);
    s.find()->setSearchSelected({rows[0].id, rows[2].id, 99});
    s.enrichment()->bulkEnrich();
    ASSERT_EQ(enrich.enrichQueue().size(), 1);
    const EnrichJob j = enrich.enrichQueue().first();
    EXPECT_EQ(j.label, "2 selected files");
    EXPECT_EQ(j.detail, "2 files");
    ASSERT_TRUE(j.files);
    EXPECT_EQ(j.files->size(), 2);
    EXPECT_EQ(j.total, 2);
    EXPECT_TRUE(s.find()->searchSelected().isEmpty());
    EXPECT_EQ(s.shell()->step(), FlowStep::enrich);
    ASSERT_TRUE(waitUntil([&] { return hasStatus(j.id, Status::done); }));
    EXPECT_EQ(dbText("SELECT count(*) FROM analysis"), "2");

    s.find()->setSearchSelected({99}); // only a folder: nothing to queue
    s.enrichment()->bulkEnrich();
    EXPECT_EQ(enrich.enrichQueue().size(), 1);
}
