// Enrichment records: analyses, embeddings, passages, photo metadata, and the
// backlogs with their batch cursors.
#include "tests/Store/StoreFixture.h"

#include "Model/Store/EnrichmentWriteTotals.h"

#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class EnrichmentTest : public StoreTest {
protected:
    qint64 idOf(const QString& path) { return count("SELECT rowid FROM file WHERE path='" + path + "'"); }

    static SQLiteStore::EnrichmentRows textRows(const QString& words)
    {
        SQLiteStore::EnrichmentRows rows;
        rows.method = QStringLiteral("text");
        rows.embedding = std::vector<float>{1.0f, 2.0f, 3.0f};
        rows.text = words;
        return rows;
    }

    // The long runs' saves: 32 KiB of passage vector each, enough of them to
    // add up to three times the log length at which the writer starts the
    // log again; the log's length in pages as its file says.
    static constexpr int kPassageFloats = 8 * 1024;
    qint64 pageSize() { return count(QStringLiteral("PRAGMA page_size")); }
    int longRunSaves()
    {
        const qint64 pagesEach = qint64(kPassageFloats) * 4 / pageSize() + 1;
        return int(3 * SQLiteStore::kSaveLogRestartPages / pagesEach);
    }
    std::shared_ptr<SQLiteStore::QueuedSave> queuePassageSave(const QString& path, const QString& passage, int i)
    {
        SQLiteStore::EnrichmentRows rows = textRows(QString());
        rows.text.reset();
        rows.chunks = std::vector<SQLiteStore::Chunk>{{0, 0, passage, std::vector<float>(kPassageFloats, float(i))}};
        return store->queueEnrichment(path, std::move(rows));
    }
    qint64 logFrames() { return QFileInfo(store->dbPath() + QStringLiteral("-wal")).size() / (pageSize() + 24); }
};

} // namespace

TEST_F(EnrichmentTest, AnalysisRoundTripAndReplacement)
{
    store->saveAnalysis("/p/a.jpg", "first", {"beach", "", "dog"}, "Vision OCR");
    EXPECT_EQ(text("SELECT entities FROM analysis"), "beach\n\ndog");
    auto a = store->analysis("/p/a.jpg");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->entities, (QStringList{"beach", "dog"}));
    EXPECT_EQ(a->summary, "first");
    EXPECT_EQ(a->method, "Vision OCR");
    EXPECT_GT(count("SELECT analyzed_at FROM analysis"), 1600000000);

    exec("UPDATE analysis SET analyzed_at=5");
    store->saveAnalysis("/p/a.jpg", "second", {}, "Text");
    EXPECT_EQ(count("SELECT COUNT(*) FROM analysis"), 1);
    EXPECT_EQ(store->analysis("/p/a.jpg")->summary, "second");
    EXPECT_GT(count("SELECT analyzed_at FROM analysis"), 5);

    store->updateSummary("/p/a.jpg", "third");
    store->updateSummary("/p/none.jpg", "ghost");
    EXPECT_EQ(store->analysis("/p/a.jpg")->summary, "third");
    EXPECT_FALSE(store->analysis("/p/none.jpg"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM analysis"), 1);
}

TEST_F(EnrichmentTest, EmbeddingsByRowId)
{
    add({entry("/p/a.txt"), entry("/p/b.txt"), entry("/p/c.txt"), entry("/p/d.txt")});
    store->saveEmbedding("/p/a.txt", {1.5f, -2.0f});
    store->saveEmbedding("/p/a.txt", {}); // an empty vector leaves the earlier one
    exec("INSERT INTO embedding(path,dim,vec) VALUES('/p/b.txt',0,x'010203')");
    exec("INSERT INTO embedding(path,dim,vec) VALUES('/p/c.txt',0,NULL)");
    EXPECT_EQ(text("SELECT dim FROM embedding WHERE path='/p/a.txt'"), "2");

    const auto got = store->embeddings({idOf("/p/a.txt"), idOf("/p/b.txt"), idOf("/p/c.txt"), idOf("/p/d.txt")});
    EXPECT_EQ(got.size(), 2);
    EXPECT_EQ(got.value(idOf("/p/a.txt")), (std::vector<float>{1.5f, -2.0f}));
    ASSERT_TRUE(got.contains(idOf("/p/b.txt")));
    EXPECT_TRUE(got.value(idOf("/p/b.txt")).empty()); // 1 to 3 bytes: an empty vector
    EXPECT_TRUE(store->embeddings({}).isEmpty());
}

TEST_F(EnrichmentTest, ChunksAreReplacedWholeOrNotAtAll)
{
    using Chunk = SQLiteStore::Chunk;
    store->saveChunks("/p/doc.pdf", {Chunk{0, 0, "intro", {1, 2}}, Chunk{1, 120, "body", {3, 4, 5}}});
    EXPECT_EQ(column("SELECT ord||':'||start||':'||text||':'||dim||':'||length(vec) FROM chunk ORDER BY ord"),
              (QStringList{"0:0:intro:2:8", "1:120:body:3:12"}));

    store->saveChunks("/p/doc.pdf", {Chunk{0, 0, "new", {1}}});
    EXPECT_EQ(column("SELECT text FROM chunk"), QStringList{"new"});

    // A passage that cannot be written leaves the former passages in place.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON chunk WHEN new.text='boom' BEGIN SELECT RAISE(ABORT,'no'); END;");
    store->saveChunks("/p/doc.pdf", {Chunk{0, 0, "fine", {1}}, Chunk{1, 5, "boom", {1}}});
    EXPECT_EQ(column("SELECT text FROM chunk"), QStringList{"new"});

    store->saveChunks("/p/doc.pdf", {});
    EXPECT_EQ(count("SELECT COUNT(*) FROM chunk"), 0);
}

TEST_F(EnrichmentTest, ImageMetaRoundTripAndNothingWorthShowing)
{
    ImageMeta m;
    m.make = "Canon";
    m.model = "EOS R5";
    m.iso = 100;
    m.fNumber = 2.8;
    m.exposure = "1/120";
    m.focalMM = 35;
    m.takenAt = 1700000000.9;
    m.lat = 48.85;
    m.lon = 2.35;
    m.place = "Paris";
    m.width = 4000;
    m.height = 3000;
    store->saveImageMeta("/p/a.jpg", m);
    const auto back = store->imageMeta("/p/a.jpg");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->make, m.make);
    EXPECT_FALSE(back->lens);
    EXPECT_EQ(back->iso, 100);
    EXPECT_EQ(back->fNumber, 2.8);
    EXPECT_EQ(back->takenAt, 1700000000.0);
    EXPECT_EQ(back->place, m.place);
    EXPECT_EQ(back->height, 3000);
    EXPECT_EQ(text("SELECT typeof(lens)||typeof(taken_at) FROM image_meta"), "nullinteger");

    ImageMeta sizeOnly;
    sizeOnly.width = 10;
    sizeOnly.height = 20;
    store->saveImageMeta("/p/b.jpg", sizeOnly);
    EXPECT_EQ(count("SELECT COUNT(*) FROM image_meta"), 2);
    EXPECT_FALSE(store->imageMeta("/p/b.jpg"));
    EXPECT_FALSE(store->imageMeta("/p/none.jpg"));
}

TEST_F(EnrichmentTest, EnrichBatchWalksNewestFirstWithAKeysetCursor)
{
    // Rows (modified 100, id 7), (100, 5), (90, 9) as in the cursor's contract.
    exec("INSERT INTO file(id,path,name,ext,modified,is_dir) VALUES(5,'/e/five.txt','five.txt','txt',100,0),"
         "(7,'/e/seven.txt','seven.txt','txt',100,0),(9,'/e/nine.txt','nine.txt','txt',90,0),"
         "(11,'/e/done.txt','done.txt','txt',200,0),(12,'/e/folder','folder','',300,1)");
    store->saveAnalysis("/e/done.txt", "", {}, "Text");

    auto batch = [&](std::optional<qint64> mod, std::optional<qint64> row, int limit) {
        return pathsOf(store->enrichBatch(mod, row, {}, std::nullopt, QString("/e"), {}, limit));
    };
    EXPECT_EQ(batch(std::nullopt, std::nullopt, 2), (QStringList{"/e/seven.txt", "/e/five.txt"}));
    EXPECT_EQ(batch(100, 7, 10), (QStringList{"/e/five.txt", "/e/nine.txt"}));
    EXPECT_EQ(batch(100, 5, 10), QStringList{"/e/nine.txt"});
    EXPECT_EQ(batch(100, std::nullopt, 10).size(), 3); // one value alone is no cursor

    EXPECT_EQ(store->enrichRemaining({}, std::nullopt, QString("/e"), {}), 3);
    EXPECT_EQ(store->enrichRemaining({"nin"}, std::nullopt, std::nullopt, {"txt"}), 1);
    store->saveAnalysis("/gone/elsewhere.txt", "", {}, "Text");
    EXPECT_EQ(store->enrichedTotal(), 2); // analysis rows, with or without a file row
}

TEST_F(EnrichmentTest, PassageAndSummaryBacklogsWalkByRowId)
{
    exec("INSERT INTO file(id,path,name,ext,is_dir) VALUES(1,'/b/a.pdf','a.pdf','pdf',0),(2,'/b/b.PDF','b.PDF','PDF',0),"
         "(3,'/b/c.txt','c.txt','txt',0),(4,'/b/d.pdf','d.pdf','pdf',0),(5,'/b/n.pdf','n.pdf','pdf',0)");
    for (const char* p : {"/b/a.pdf", "/b/b.PDF", "/b/c.txt"})
        store->saveAnalysis(p, "", {}, "Text");
    store->saveAnalysis("/b/n.pdf", "has one", {}, "Text");
    exec("UPDATE analysis SET summary=NULL WHERE path='/b/n.pdf'"); // NULL is not a missing summary

    EXPECT_EQ(pathsOf(store->chunkBacklogBatch(0, {"PDF"}, 10)), (QStringList{"/b/a.pdf", "/b/b.PDF", "/b/n.pdf"}));
    EXPECT_EQ(pathsOf(store->chunkBacklogBatch(1, {"pdf"}, 1)), QStringList{"/b/b.PDF"});
    store->saveChunks("/b/a.pdf", {SQLiteStore::Chunk{0, 0, "x", {1}}});
    EXPECT_EQ(pathsOf(store->chunkBacklogBatch(0, {"pdf"}, 10)), (QStringList{"/b/b.PDF", "/b/n.pdf"}));
    EXPECT_TRUE(store->chunkBacklogBatch(0, {}, 10).empty());
    EXPECT_TRUE(store->chunkBacklogBatch(0, {"pdf') OR 1=1 --"}, 10).empty());

    EXPECT_EQ(pathsOf(store->summaryBacklogBatch(0, {"pdf", "txt"}, 10)),
              (QStringList{"/b/a.pdf", "/b/b.PDF", "/b/c.txt"}));
    EXPECT_EQ(pathsOf(store->summaryBacklogBatch(2, {"pdf", "txt"}, 10)), QStringList{"/b/c.txt"});
}

TEST_F(EnrichmentTest, ImagesAwaitingADescription)
{
    add({entry("/i/a.jpg", 1, 10), entry("/i/b.HEIC", 1, 20), entry("/i/c.png", 1, 30), entry("/i/d.jpg", 1, 40),
         entry("/i/e.jpg", 1, 50), entry("/i/f.txt", 1, 60)});
    store->saveAnalysis("/i/a.jpg", "", {}, "Vision OCR");
    store->saveAnalysis("/i/b.HEIC", "", {}, "");
    store->saveAnalysis("/i/c.png", "", {}, "Vision OCR · VLM");
    store->saveAnalysis("/i/e.jpg", "", {}, "vlm");
    store->saveAnalysis("/i/f.txt", "", {}, "Text");
    // d.jpg has no analysis yet and is left to enrichment first.
    EXPECT_EQ(pathsOf(store->imagesNeedingVLM(10)), (QStringList{"/i/b.HEIC", "/i/a.jpg"}));
    EXPECT_EQ(pathsOf(store->imagesNeedingVLM(1)), QStringList{"/i/b.HEIC"});
}

TEST_F(EnrichmentTest, SavesFromManyThreadsAreAllWrittenAndABadFileFailsAlone)
{
    // One path the database refuses: wherever it falls among the saves
    // written together, only its own save fails.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON analysis WHEN new.path='/t/bad.txt' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    constexpr int kThreads = 8;
    constexpr int kEach = 60;
    std::vector<std::vector<char>> saved(kThreads, std::vector<char>(kEach, 0));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const bool bad = t == 3 && i == kEach / 2;
                const QString path = bad ? QStringLiteral("/t/bad.txt") : QStringLiteral("/t/f%1-%2.txt").arg(t).arg(i);
                SQLiteStore::EnrichmentRows rows;
                rows.method = QStringLiteral("text");
                rows.embedding = std::vector<float>{float(t), float(i), 1.0f};
                rows.text = QStringLiteral("harbour note %1 %2").arg(t).arg(i);
                saved[t][i] = store->saveEnrichment(path, rows);
            }
        });
    for (std::thread& th : threads)
        th.join();

    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(saved[t][i] != 0, !(t == 3 && i == kEach / 2)) << t << " " << i;
    const qint64 good = kThreads * kEach - 1;
    EXPECT_EQ(count("SELECT COUNT(*) FROM analysis"), good);
    EXPECT_EQ(count("SELECT COUNT(*) FROM embedding"), good);
    EXPECT_EQ(count("SELECT COUNT(*) FROM content_text"), good);
    // Nothing of the refused file, not even its embedding, was kept.
    EXPECT_EQ(count("SELECT COUNT(*) FROM embedding WHERE path='/t/bad.txt'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM content_text WHERE path='/t/bad.txt'"), 0);
}

TEST_F(EnrichmentTest, QueuedSavesAreWrittenTogetherWhileTheQueuingThreadGoesOn)
{
    // A worker that queues its rows never stops to write them: with the
    // write queue held, queuing still returns at once.
    std::unique_lock<std::mutex> hold = StoreTestPeer::holdWriteQueue(*store);
    std::atomic<bool> queued{false};
    std::shared_ptr<SQLiteStore::QueuedSave> first;
    std::thread worker([&] {
        first = store->queueEnrichment(QStringLiteral("/q/first.txt"), textRows(QStringLiteral("beacon")));
        queued = true;
    });
    for (int i = 0; i < 400 && !queued; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(queued.load()) << "queuing waited for the held write queue";
    hold.unlock();
    worker.join();
    EXPECT_TRUE(store->waitForSave(first));

    // Saves queued one after another by one thread share a transaction or
    // two, not one each.
    constexpr int kSaves = 40;
    const EnrichmentWriteTotals::Totals before = EnrichmentWriteTotals::read();
    std::vector<std::shared_ptr<SQLiteStore::QueuedSave>> saves;
    for (int i = 0; i < kSaves; ++i)
        saves.push_back(store->queueEnrichment(QStringLiteral("/q/f%1.txt").arg(i),
                                               textRows(QStringLiteral("tern note %1").arg(i))));
    for (const auto& save : saves)
        EXPECT_TRUE(store->waitForSave(save));
    const EnrichmentWriteTotals::Totals after = EnrichmentWriteTotals::read();
    EXPECT_EQ(after.saves - before.saves, kSaves);
    EXPECT_LE(after.transactions - before.transactions, 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM analysis"), kSaves + 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM embedding_q8"), kSaves + 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM content_fts WHERE content_fts MATCH 'tern'"), kSaves);
}

TEST_F(EnrichmentTest, ALongRunOfSavesKeepsTheLogShortAndLosesNone)
{
    // Saves queued faster than they are written, as six workers queue them,
    // adding up to three times the log length at which the writer starts the
    // log again (and under the length at which SQLite would copy it inside a
    // commit of its own): the log file stays near that length instead of
    // holding the whole run. The store is fresh, so the checkpointer's
    // connection has read nothing before its first copy.
    ASSERT_GT(pageSize(), 0);
    const int saves = longRunSaves();
    std::vector<std::shared_ptr<SQLiteStore::QueuedSave>> queued;
    for (int i = 0; i < saves; ++i)
        queued.push_back(
            queuePassageSave(QStringLiteral("/w/f%1.txt").arg(i), QStringLiteral("plover %1").arg(i), i));
    for (const auto& save : queued)
        EXPECT_TRUE(store->waitForSave(save));

    // The length plus what the saves add while the copy that tells the
    // length runs (more when the machine is busy and the copy lags), well
    // short of the whole run's three times the length.
    const qint64 framesAllowed = SQLiteStore::kSaveLogRestartPages * 2;
    EXPECT_LE(logFrames(), framesAllowed) << "the log grew to " << logFrames() << " pages";
    EXPECT_EQ(count("SELECT COUNT(*) FROM chunk"), saves);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM chunk WHERE length(vec) = %1").arg(kPassageFloats * 4)),
              saves);
    EXPECT_EQ(count("SELECT COUNT(*) FROM content_fts WHERE content_fts MATCH 'plover'"), saves);
}

TEST_F(EnrichmentTest, ALongRunKeepsTheLogShortWhileItsCopierCannotRun)
{
    // The same run with the copier held off: the writer's own count of what
    // it wrote makes it wait for the copy once the log reaches its length,
    // instead of reading a stale length and growing the log all run long.
    ASSERT_GT(pageSize(), 0);
    const int saves = longRunSaves();

    std::unique_lock<std::mutex> held = StoreTestPeer::holdCopierQueue(*store);
    std::vector<std::shared_ptr<SQLiteStore::QueuedSave>> queued;
    std::thread producer([&] {
        for (int i = 0; i < saves; ++i)
            queued.push_back(
                queuePassageSave(QStringLiteral("/h/f%1.txt").arg(i), QStringLiteral("dunlin %1").arg(i), i));
    });
    // Held, the copier copies nothing and reports no length: the writer
    // stops at the log's length (and the saves behind it wait) instead of
    // writing the whole run into the log. Waited for a few seconds: the log
    // stays short all that time, or it passes half again its length.
    const qint64 tooLong = SQLiteStore::kSaveLogRestartPages * 3 / 2;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (logFrames() <= tooLong && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const qint64 whileHeld = logFrames();
    held.unlock();
    producer.join();
    for (const auto& save : queued)
        EXPECT_TRUE(store->waitForSave(save));

    EXPECT_GE(whileHeld, SQLiteStore::kSaveLogRestartPages) << "the writer stopped before the log's length";
    EXPECT_LE(whileHeld, tooLong) << "with the copier held the log grew to " << whileHeld << " pages";
    EXPECT_LE(logFrames(), SQLiteStore::kSaveLogRestartPages * 2) << "the log grew to " << logFrames() << " pages";
    EXPECT_EQ(count("SELECT COUNT(*) FROM content_fts WHERE content_fts MATCH 'dunlin'"), saves);
}

TEST_F(EnrichmentTest, SavesStillQueuedWhenTheStoreClosesAreWritten)
{
    std::vector<std::shared_ptr<SQLiteStore::QueuedSave>> saves;
    for (int i = 0; i < 10; ++i)
        saves.push_back(store->queueEnrichment(QStringLiteral("/c/f%1.txt").arg(i), textRows(QStringLiteral("gull"))));
    const QString path = store->dbPath();
    store.reset(); // nobody waited for them
    EXPECT_EQ(SqliteFile::queryText(path, QStringLiteral("SELECT COUNT(*) FROM analysis")), QStringLiteral("10"));
    EXPECT_EQ(SqliteFile::queryText(path, QStringLiteral("SELECT COUNT(*) FROM content_text")), QStringLiteral("10"));
}
