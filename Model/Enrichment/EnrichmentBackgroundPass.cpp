// The background enrichment pass: whenever the rule allows, it fills in empty
// summaries, then missing passages, then enriches every file without an
// analysis, newest first, cheap types before expensive ones. Control flow runs
// here on the main thread; store reads, text extraction, cutting, embedding
// and summarising run on workers. A newer start (or the tick) bumps bgToken
// and the older pass ends at its next check; the workers enriching new files
// read the token, and whether the rule still allows the pass, through atomics
// the main thread sets, before each file and each batch.
#include "Model/Enrichment/EnrichmentState.h"

#include "Model/Enrichment/EnrichBacklog.h"
#include "Model/Enrichment/EnrichRun.h"
#include "Model/Enrichment/EnrichText.h"
#include "Model/Enrichment/Geo.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Log.h"
#include "Platform/SentenceEmbedding.h"
#include "Platform/SystemMemory.h"


struct BackgroundPassState {
    qint64 token = 0;
    bool useLLM = false;
    bool captions = false;
    QStringList exts;
    // The index's mark when the pass began (none: it could not be read).
    std::optional<StoreSql::TableMark> startMark;
    // Set when a stage ended before its backlog did (the rule, a failed read).
    std::shared_ptr<bool> cut = std::make_shared<bool>(false);
    int batchSize = 30;
    QList<QStringList> tiers;
    int tier = 0;
    // Set on the main thread when the rule stopped allowing the pass; its
    // workers read it before each file and each batch.
    std::shared_ptr<std::atomic<bool>> halted = std::make_shared<std::atomic<bool>>(false);
};

struct BacklogRun {
    qint64 token = 0;
    qint64 cursor = 0;
    // The next batch after the row id; none when the query failed. On a worker.
    std::function<std::vector<ScannedFile>(SQLiteStore&, qint64 afterRow)> fetch;
    // One file's work, on a worker; what it returns runs on the main thread
    // while the pass is current and calls `next` to go on.
    using Apply = std::function<void(std::function<void()> next)>;
    std::function<Apply(const ScannedFile&)> work;
    std::function<void()> finished;
    // Set when the run ends before its backlog does.
    std::shared_ptr<bool> cut = std::make_shared<bool>(false);
    std::vector<ScannedFile> batch;
    size_t at = 0;
};

namespace {

constexpr int kPassBatch = 30; // files a worker, see EnrichRun::batchFiles
constexpr int kPassBatchWithCaptions = 4;

} // namespace

void EnrichmentState::stopBackgroundEnrich()
{
    nextBgToken();
    setBgRunning(false);
}

void EnrichmentState::startBackgroundEnrich()
{
    nextBgToken();
    if (!enrichmentAllowedNow()) {
        setBgRunning(false);
        return;
    }
    setBgRunning(true);
    setBgDoneSession(0);
    const qint64 token = bgToken;
    const bool useLLM = enrichUsesLLM();
    QMetaObject::invokeMethod(
        this, [this, token, useLLM] { runBackgroundEnrich(token, useLLM); }, Qt::QueuedConnection);
}

void EnrichmentState::startBackgroundEnrichIfChanged()
{
    if (!settledPass) {
        startBackgroundEnrich();
        return;
    }
    const SettledPass& settled = *settledPass;
    if (settled.exts != EnrichText::enrichExts(enrichTypeGroups()) || settled.useLLM != enrichUsesLLM()
        || settled.captions != vlmBackgroundEnabled.load()) {
        startBackgroundEnrich();
        return;
    }
    std::shared_ptr<SQLiteStore> st = sharedStore();
    const qint64 token = bgToken;
    inBackground([this, st, token]() -> std::function<void()> {
        const std::optional<StoreSql::TableMark> now = st->enrichMark();
        return [this, token, now] {
            // Something else started or stopped a pass meanwhile; or the
            // index is still as the settled pass left it.
            if (bgStale(token) || bgRunning() || (settledPass && now && now == settledPass->mark))
                return;
            if (enrichmentAllowedNow() && !enrichRunning() && !hasDrainableJob())
                startBackgroundEnrich();
        };
    });
}

void EnrichmentState::settlePass(std::shared_ptr<BackgroundPassState> pass)
{
    if (*pass->cut || !pass->startMark)
        return;
    std::shared_ptr<SQLiteStore> st = sharedStore();
    inBackground([this, st, pass]() -> std::function<void()> {
        const std::optional<StoreSql::TableMark> end = st->enrichMark();
        return [this, pass, end] {
            // A newer pass owns the settlement now; a pass that wrote, or ran
            // beside a change, is followed by one more at the next tick.
            if (bgStale(pass->token) || !end || *end != *pass->startMark)
                return;
            settledPass = SettledPass{*end, pass->exts, pass->useLLM, pass->captions};
        };
    });
}

// A stale pass leaves every flag alone: they belong to the newer pass (or
// were already cleared by whoever stopped this one).
void EnrichmentState::runBackgroundEnrich(qint64 token, bool useLLM)
{
    if (bgStale(token))
        return;
    const QStringList exts = EnrichText::enrichExts(enrichTypeGroups());
    std::shared_ptr<SQLiteStore> st = sharedStore();
    const bool captions = vlmBackgroundEnabled.load();
    inBackground([this, st, exts, token, useLLM, captions]() -> std::function<void()> {
        // An index from before the vectors' small copies gets them once
        // (korvane-mcp's meaning search reads them).
        st->fillSmallVectorCopies();
        // Read before the rows: a change after it shows at the pass's end.
        std::optional<StoreSql::TableMark> mark = st->enrichMark();
        const qint64 remaining = st->enrichRemaining({}, std::nullopt, std::nullopt, exts);
        const qint64 enriched = st->enrichedTotal();
        return [this, exts, token, useLLM, captions, remaining, enriched, mark = std::move(mark)] {
            if (bgStale(token))
                return;
            setBgRemaining(remaining);
            setBgTotalEnriched(enriched);
            auto pass = std::make_shared<BackgroundPassState>();
            pass->token = token;
            pass->useLLM = useLLM;
            pass->captions = captions;
            pass->exts = exts;
            pass->startMark = mark;
            pass->batchSize = captions ? kPassBatchWithCaptions
                                       : EnrichRun::batchFiles(kPassBatch,
                                                               EnrichRun::parallelWidth(lowMemoryMode(), useLLM));
            pass->tiers = costTiers(exts);
            const auto afterStage = [this, token](std::function<void()> then) {
                return [this, token, then] {
                    if (bgStale(token))
                        return;
                    then();
                };
            };
            const auto tiers = afterStage([this, pass] { runPassTiers(pass); });
            const auto passages = afterStage([this, token, tiers, pass] { runChunkBacklog(token, tiers, pass->cut); });
            if (useLLM)
                runSummaryBackfill(token, passages, pass->cut);
            else
                passages();
        };
    });
}

void EnrichmentState::runPassTiers(std::shared_ptr<BackgroundPassState> pass)
{
    if (bgStale(pass->token))
        return;
    if (pass->tier >= pass->tiers.size()) {
        setBgRunning(false);
        setBgRemaining(0);
        setEnrichKickingOff(false);
        settlePass(pass);
        // The app rests now: the index's page caches (the enrichment writer's
        // is large, for its word index merges), the embedder's word vectors
        // and dictionary pages, the city table, then the workers' freed
        // memory, go back to the system.
        inBackground([st = sharedStore()]() -> std::function<void()> {
            const qint64 caches = st ? st->releaseCaches() : 0;
            SentenceEmbedding::shared().releaseMemory();
            Geo::releaseShared();
            const qint64 returned = SystemMemory::returnFreedHeap();
            return [caches, returned] {
                if (caches + returned >= 16 * 1024 * 1024)
                    Log::write(QStringLiteral("Background enrichment done: %1 MB of page cache and %2 MB of freed "
                                              "memory returned")
                                   .arg(caches / (1024 * 1024))
                                   .arg(returned / (1024 * 1024)));
            };
        });
        return;
    }
    if (!enrichmentAllowedNow()) {
        setBgRunning(false);
        setEnrichKickingOff(false);
        return;
    }
    // One run pages through the tier as the queue's cursor jobs do: a worker
    // with no file left to take fetches the next batch. The rule is asked
    // here, on the main thread, at each batch's end; once it says no (or a
    // newer pass begins) the workers begin no further file and fetch no
    // further batch. What they had begun is saved and counted; the files not
    // begun stay without an analysis for a later pass.
    std::shared_ptr<SQLiteStore> st = sharedStore();
    EnrichRun::NextBatch next =
        EnrichRun::pagedBatches(st, {}, std::nullopt, std::nullopt, pass->tiers.at(pass->tier), pass->batchSize);
    EnrichRun::StopCheck stop = [live = liveBgToken, token = pass->token, halted = pass->halted] {
        return live->load() != token || halted->load();
    };
    const EnrichRun::Services services = m_services.passServices ? m_services.passServices() : deviceServices();
    EnrichRun::startBatches(
        std::move(next), st, pass->useLLM, EnrichRun::parallelWidth(lowMemoryMode(), pass->useLLM), services, this,
        [this, pass](const QList<EnrichOutcome>& outcomes) {
            if (bgStale(pass->token))
                return;
            const qint64 n = outcomes.size();
            ingestEnrichOutcomes(outcomes);
            setBgDoneSession(bgDoneSession() + n);
            setBgTotalEnriched(bgTotalEnriched() + n);
            setBgRemaining(std::max<qint64>(0, bgRemaining() - n));
            if (!bgStale(pass->token) && !enrichmentAllowedNow())
                pass->halted->store(true);
        },
        [this, pass](bool ok) {
            if (bgStale(pass->token))
                return;
            if (pass->halted->load()) {
                setBgRunning(false);
                setEnrichKickingOff(false);
                return;
            }
            if (!ok) {
                Log::write(QStringLiteral("Background enrichment: could not read the files still to enrich; "
                                          "this tier ends early"));
                *pass->cut = true;
            }
            ++pass->tier;
            runPassTiers(pass);
        },
        std::move(stop));
}

// ---- the catch-up stages ---------------------------------------------------

void EnrichmentState::runBacklog(std::shared_ptr<BacklogRun> run)
{
    if (bgStale(run->token) || !enrichmentAllowedNow()) {
        *run->cut = true;
        run->finished();
        return;
    }
    std::shared_ptr<SQLiteStore> st = sharedStore();
    const qint64 cursor = run->cursor;
    const auto fetch = run->fetch;
    inBackground([st, cursor, fetch, this, run]() -> std::function<void()> {
        std::vector<ScannedFile> batch = fetch(*st, cursor);
        return [this, run, batch = std::move(batch)] {
            if (bgStale(run->token) || batch.empty()) {
                run->finished();
                return;
            }
            run->cursor = batch.back().id;
            run->batch = batch;
            run->at = 0;
            runBacklogFiles(run);
        };
    });
}

void EnrichmentState::runBacklogFiles(std::shared_ptr<BacklogRun> run)
{
    if (run->at >= run->batch.size()) {
        runBacklog(run);
        return;
    }
    if (bgStale(run->token) || !enrichmentAllowedNow()) {
        *run->cut = true;
        run->finished();
        return;
    }
    const ScannedFile file = run->batch.at(run->at++);
    const auto work = run->work;
    inBackground([this, run, work, file]() -> std::function<void()> {
        BacklogRun::Apply apply = work(file);
        return [this, run, apply] {
            if (bgStale(run->token)) {
                run->finished();
                return;
            }
            apply([this, run] { runBacklogFiles(run); });
        };
    });
}

void EnrichmentState::runSummaryBackfill(qint64 token, std::function<void()> finished, std::shared_ptr<bool> cut)
{
    auto run = std::make_shared<BacklogRun>();
    run->token = token;
    run->finished = std::move(finished);
    if (cut)
        run->cut = std::move(cut);
    run->fetch = [](SQLiteStore& st, qint64 after) {
        return st.summaryBacklogBatch(after, EnrichBacklog::summaryExts(), EnrichBacklog::kSummaryBatch);
    };
    const EnrichRun::Services services = m_services.backlogServices ? m_services.backlogServices() : deviceServices();
    std::shared_ptr<SQLiteStore> st = sharedStore();
    run->work = [this, services, st](const ScannedFile& file) -> BacklogRun::Apply {
        const std::optional<QString> summary = EnrichBacklog::summary(file, services);
        if (summary)
            st->updateSummary(file.path, *summary);
        else if (EnrichBacklog::emptyAnswerStands(EnrichBacklog::Stage::summary, file, services))
            st->settleBacklog(SQLiteStore::BacklogStage::summary, file.path, qint64(file.modified));
        return [this, file, summary](std::function<void()> next) {
            if (summary) {
                EnrichResult row;
                row.file = file;
                row.preview = *summary;
                row.extractable = true;
                row.method = QStringLiteral("AI summary");
                row.embedded = true;
                row.summary = *summary;
                row.state = EnrichResult::State::done;
                QList<EnrichResult> feed = enrichResults();
                feed.prepend(row);
                if (feed.size() > EnrichRun::kFeedRows)
                    feed.resize(EnrichRun::kFeedRows);
                setEnrichResults(feed);
            }
            next();
        };
    };
    runBacklog(run);
}

void EnrichmentState::runChunkBacklog(qint64 token, std::function<void()> finished, std::shared_ptr<bool> cut)
{
    auto run = std::make_shared<BacklogRun>();
    run->token = token;
    run->finished = std::move(finished);
    if (cut)
        run->cut = std::move(cut);
    run->fetch = [](SQLiteStore& st, qint64 after) {
        return st.chunkBacklogBatch(after, EnrichBacklog::chunkExts(), EnrichBacklog::kChunkBatch);
    };
    const EnrichRun::Services services = m_services.backlogServices ? m_services.backlogServices() : deviceServices();
    std::shared_ptr<SQLiteStore> st = sharedStore();
    run->work = [this, services, st](const ScannedFile& file) -> BacklogRun::Apply {
        auto chunks = std::make_shared<std::vector<SQLiteStore::Chunk>>(EnrichBacklog::passages(file, services));
        // A file that gives no passage leaves the backlog until it changes;
        // otherwise every pass would read all such files again.
        if (chunks->empty() && EnrichBacklog::emptyAnswerStands(EnrichBacklog::Stage::passages, file, services))
            st->settleBacklog(SQLiteStore::BacklogStage::passages, file.path, qint64(file.modified));
        // Saved only while the pass is current, like everything the stage does.
        return [this, file, chunks, st](std::function<void()> next) {
            if (chunks->empty()) {
                next();
                return;
            }
            inBackground([st, file, chunks, next]() -> std::function<void()> {
                st->saveChunks(file.path, *chunks);
                return next;
            });
        };
    };
    runBacklog(run);
}
