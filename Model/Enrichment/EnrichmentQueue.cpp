// The enrichment job queue: the user's requests run one at a time, in list
// order, each either over its own file list or paging through the index for
// files without an analysis. Control flow and all queue state stay on the main
// thread; batch queries and enrichment run on workers. Every drain carries the
// enrichToken it started under and stops at its next check once it moved on;
// the workers of its batch in flight take no further file then (the files
// they finished stay saved).
#include "Model/Enrichment/EnrichmentState.h"
#include "Model/Enrichment/EnrichText.h"

#include "Model/Enrichment/EnrichQueue.h"
#include "Model/Enrichment/EnrichRun.h"
#include "Model/Store/SQLiteStore.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

// State of one paging job, shared by the callbacks of its run. It carries the token of the drain
// that started it, so a late callback can tell that the queue has moved on, and the filters passed
// to the store query. The finished callback gets nullopt for a normal end and a message for a
// failure.
struct EnrichQueueCursor {
    qint64 token = 0;
    bool useLLM = false;
    QStringList terms;
    std::optional<QString> group;
    std::optional<QString> scope;
    QStringList exts; // empty: no extension limit
    int batchFiles = EnrichQueue::kCursorBatch;
    // Start position handed to pagedBatches; the queue code does not move it afterwards, as one
    // run does all the paging.
    qint64 afterMod = std::numeric_limits<qint64>::max();
    qint64 afterRow = std::numeric_limits<qint64>::max();
    std::function<void(std::optional<QString>)> finished;
};

using EnrichQueue::Jobs;
using Status = EnrichJob::Status;

// Edits a copy of the list and publishes it once, so observers never see a half-made change. An
// edit callback must not call editQueue itself: the outer copy would overwrite the inner result.
void EnrichmentState::editQueue(const std::function<void(QList<EnrichJob>&)>& edit)
{
    QList<EnrichJob> jobs = enrichQueue();
    edit(jobs);
    setEnrichQueue(jobs);
}

bool EnrichmentState::hasDrainableJob() const { return EnrichQueue::hasDrainable(enrichQueue()); }

// Derives both counters from the job list again, replacing what applyQueueOutcomes has added up
// batch by batch. Call it after an edit that adds, removes or finishes jobs.
void EnrichmentState::recomputeQueueProgress()
{
    const auto [total, done] = EnrichQueue::progress(enrichQueue());
    setEnrichTotal(total);
    setEnrichDone(done);
}

void EnrichmentState::appendJob(const EnrichJob& job)
{
    editQueue([&](Jobs& jobs) { jobs.append(job); });
    recomputeQueueProgress();
    ensureDrain();
}

void EnrichmentState::prependJob(const EnrichJob& job)
{
    editQueue([&](Jobs& jobs) { EnrichQueue::insertBeforeWaiting(jobs, job); });
    recomputeQueueProgress();
    ensureDrain();
}

void EnrichmentState::ensureDrain()
{
    // While paused, jobs only collect in the list; toggleEnrichPause clears the flag and calls
    // this again.
    if (enrichPaused())
        return;
    if (!enrichRunning() && hasDrainableJob())
        startQueue();
    // Looks a second time once the event loop turns, for a drain that still counted as running
    // above but has ended by then. All conditions are read afresh, so this does nothing when
    // startQueue has already set the running flag.
    QPointer<EnrichmentState> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && !self->enrichPaused() && !self->enrichRunning() && self->hasDrainableJob())
                self->startQueue();
        },
        Qt::QueuedConnection);
}

void EnrichmentState::startQueue()
{
    // A job still marked running belongs to a drain that was cut off; without this step
    // firstQueued would pass it over.
    editQueue(EnrichQueue::requeueRunning);
    if (EnrichQueue::firstQueued(enrichQueue()) < 0) {
        setEnrichRunning(false);
        return;
    }
    // The background run gives way to the user's jobs. The flag lets endDrain know that it was the
    // queue that stopped it.
    if (bgRunning()) {
        nextBgToken();
        setBgRunning(false);
        bgPausedForQueue = true;
    }
    // The new token makes every earlier drain stale. The running flag is set before the queued
    // call, so an ensureDrain in between does not start a second drain.
    const qint64 token = nextEnrichToken();
    setEnrichRunning(true);
    const bool useLLM = enrichUsesLLM();
    QMetaObject::invokeMethod(
        this, [this, token, useLLM] { drainQueue(token, useLLM); }, Qt::QueuedConnection);
}

// Runs one job per call; afterRun calls it again for the next, until no queued job is left or the
// token has moved on.
void EnrichmentState::drainQueue(qint64 token, bool useLLM)
{
    if (token != enrichToken) {
        endDrain(token);
        return;
    }
    const int at = EnrichQueue::firstQueued(enrichQueue());
    if (at < 0) {
        endDrain(token);
        return;
    }
    EnrichJob job = enrichQueue().at(at);
    editQueue([&](Jobs& jobs) { jobs[at].status = Status::running; });
    activeJobID = job.id;

    // The job is found again by id, not by position, because the user can move or remove jobs
    // while it runs.
    const QUuid id = job.id;
    // When the run returns: a stale drain touches nothing more; a job still
    // running is done (or failed), one paused or removed meanwhile stays as it is.
    const auto afterRun = [this, token, useLLM, id](std::optional<QString> failure) {
        if (token != enrichToken)
            return;
        editQueue([&](Jobs& jobs) {
            EnrichJob* j = EnrichQueue::find(jobs, id);
            if (!j || j->status != Status::running)
                return;
            if (failure) {
                j->status = Status::failed;
                j->message = *failure;
            } else {
                j->status = Status::done;
                // Files that already had an analysis were skipped and never counted. In a list of
                // 10 with 4 analysed before, done reaches 6 through the batches and is set to 10
                // here.
                j->done = j->total;
            }
        });
        if (failure)
            m_context.flashFailure(*failure);
        recomputeQueueProgress();
        drainQueue(token, useLLM);
    };
    if (job.files)
        runEnrichList(*job.files, token, useLLM, [afterRun] { afterRun(std::nullopt); });
    else
        runEnrichCursor(job, token, useLLM, afterRun);
}

void EnrichmentState::endDrain(qint64 token)
{
    activeJobID.reset();
    if (token != enrichToken)
        return;
    setEnrichRunning(false);
    setEnrichKickingOff(false);
    // Background work comes back only if the queue had stopped it, the setting is still on and
    // enrichment is allowed at this moment.
    if (bgPausedForQueue) {
        bgPausedForQueue = false;
        if (backgroundEnrich() && enrichmentAllowedNow())
            startBackgroundEnrich();
    }
}

// Works through the list slice by slice, each started from the callback of the one before. If
// every file is analysed already, finished is called before this method returns.
void EnrichmentState::runEnrichList(const Files& files, qint64 token, bool useLLM, std::function<void()> finished)
{
    const IdSet analysed = analyzedIds();
    auto left = std::make_shared<Files>();
    for (const ScannedFile& f : files)
        if (!analysed.contains(f.id))
            left->append(f);
    // The function has to call itself across asynchronous steps. It holds only a weak pointer to
    // itself, since a strong one would be a cycle that is never freed; the callback of the slice
    // in flight holds the strong one. With a slice size of 8, 20 files start at 0, 8 and 16, and
    // the call with 24 finishes.
    auto next = std::make_shared<std::function<void(qsizetype)>>();
    *next = [this, left, token, useLLM, finished, weakNext = std::weak_ptr(next)](qsizetype from) {
        if (from >= left->size() || token != enrichToken) {
            finished();
            return;
        }
        const Files slice = left->mid(from, EnrichQueue::kListSlice);
        const auto self = weakNext.lock();
        enrichConcurrently(
            slice, useLLM,
            [this, token, finished, self, from](const QList<EnrichOutcome>& outcomes) {
                // Results that arrive after the token moved on are not counted; afterRun then sees
                // the same stale token and returns.
                if (token != enrichToken) {
                    finished();
                    return;
                }
                applyQueueOutcomes(outcomes);
                (*self)(from + EnrichQueue::kListSlice);
            },
            whenQueueMovesOn(token));
    };
    (*next)(0);
}

void EnrichmentState::runEnrichCursor(const EnrichJob& job, qint64 token, bool useLLM,
                               std::function<void(std::optional<QString>)> finished)
{
    auto cursor = std::make_shared<EnrichQueueCursor>();
    cursor->token = token;
    cursor->useLLM = useLLM;
    cursor->batchFiles =
        EnrichRun::batchFiles(EnrichQueue::kCursorBatch, EnrichRun::parallelWidth(lowMemoryMode(), useLLM));
    cursor->terms = job.terms;
    cursor->group = job.group;
    cursor->scope = job.scope;
    // Picked extensions win over allTypes; with neither, only the enrichable types are fetched.
    cursor->exts = job.exts ? *job.exts : (job.allTypes ? QStringList() : EnrichText::enrichableExts());
    cursor->finished = std::move(finished);
    // Picked types without one enrichable extension: nothing to fetch (an
    // empty list would mean "every type" to the store).
    if (job.exts && job.exts->isEmpty()) {
        cursor->finished(std::nullopt);
        return;
    }
    runCursorBatches(cursor);
}

void EnrichmentState::runCursorBatches(std::shared_ptr<EnrichQueueCursor> cursor)
{
    // One run pages through the index: a worker with no file left to take
    // fetches the next batch, so the workers do not wait for a batch's
    // slowest file and last saves. Each batch's
    // outcomes come back here once they are saved; a removed or paused job
    // stops the workers at their next file.
    const EnrichQueueCursor c = *cursor;
    std::shared_ptr<SQLiteStore> st = sharedStore();
    EnrichRun::NextBatch next =
        EnrichRun::pagedBatches(st, c.terms, c.group, c.scope, c.exts, c.batchFiles, c.afterMod, c.afterRow);
    EnrichRun::startBatches(
        std::move(next), st, cursor->useLLM, EnrichRun::parallelWidth(lowMemoryMode(), cursor->useLLM),
        deviceServices(), this,
        [this, cursor](const QList<EnrichOutcome>& outcomes) {
            if (cursor->token == enrichToken)
                applyQueueOutcomes(outcomes);
        },
        [this, cursor](bool ok) {
            // A superseded run is not reported as a failure, even if its batches ended with an
            // error.
            if (cursor->token != enrichToken || ok)
                cursor->finished(std::nullopt);
            else
                cursor->finished(QStringLiteral("Couldn't read the files still to make searchable from the index"));
        },
        whenQueueMovesOn(cursor->token));
}

void EnrichmentState::applyQueueOutcomes(const QList<EnrichOutcome>& outcomes)
{
    if (outcomes.isEmpty())
        return;
    const qint64 n = outcomes.size();
    ingestEnrichOutcomes(outcomes);
    setEnrichDone(enrichDone() + n);
    // Clamped because the estimate can be lower than what was really processed: 3 left and a batch
    // of 4 gives 0, not -1.
    setEnrichTodo(std::max<qint64>(0, enrichTodo() - n));
    if (activeJobID) {
        const QUuid id = *activeJobID;
        editQueue([&](Jobs& jobs) {
            if (EnrichJob* j = EnrichQueue::find(jobs, id))
                j->done += n;
        });
    }
}

// Stops both the queue and the background run by moving their tokens, and puts the running job
// back to queued so that a resume picks it up.
void EnrichmentState::pauseEnrichment()
{
    setEnrichPaused(true);
    setEnrichKickingOff(false);
    // Must be read before the background flag is cleared below.
    resumeBgAfterPause = bgRunning();
    nextBgToken();
    setBgRunning(false);
    nextEnrichToken();
    setEnrichRunning(false);
    editQueue(EnrichQueue::requeueRunning);
    m_context.flashToast(QStringLiteral("Paused making files searchable"));
}

void EnrichmentState::toggleEnrichPause()
{
    if (!enrichPaused()) {
        pauseEnrichment();
        return;
    }
    // Cleared first, because ensureDrain returns at once while paused.
    setEnrichPaused(false);
    ensureDrain();
    if (resumeBgAfterPause || backgroundEnrich())
        setBackgroundEnrich(true);
    m_context.flashToast(QStringLiteral("Resumed"));
}

void EnrichmentState::stopEnrichmentEntirely()
{
    setEnrichPaused(false);
    // Forgets the remembered background run, so a later resume does not bring it back on that
    // account.
    resumeBgAfterPause = false;
    setEnrichKickingOff(false);
    setEnrichFocusPath(std::nullopt);
    setEnrichTypeGroups({});
    setBackgroundEnrich(false);
    nextEnrichToken();
    setEnrichRunning(false);
    refreshUniverse();
    m_context.flashToast(QStringLiteral("Stopped making the library searchable"));
}

void EnrichmentState::runJobNext(const QUuid& id)
{
    bool moved = false;
    editQueue([&](Jobs& jobs) { moved = EnrichQueue::runNext(jobs, id); });
    if (!moved)
        return;
    recomputeQueueProgress();
    ensureDrain();
}

void EnrichmentState::moveJob(const QUuid& id, bool up)
{
    editQueue([&](Jobs& jobs) { EnrichQueue::move(jobs, id, up); });
}

void EnrichmentState::removeJob(const QUuid& id)
{
    EnrichQueue::Removal removal = EnrichQueue::Removal::none;
    editQueue([&](Jobs& jobs) { removal = EnrichQueue::remove(jobs, id); });
    // Moving the token keeps the cancelled run's callbacks away from the queue, and startQueue
    // goes straight on to the next job. Removing a job that is not running leaves the drain alone.
    if (removal == EnrichQueue::Removal::cancelledRunning) {
        nextEnrichToken();
        setEnrichRunning(false);
        startQueue();
    }
    recomputeQueueProgress();
}

// Text that is not a valid id becomes a null QUuid.
void EnrichmentState::runJobNext(const QString& id) { runJobNext(QUuid::fromString(id)); }
void EnrichmentState::removeJob(const QString& id) { removeJob(QUuid::fromString(id)); }
void EnrichmentState::moveJob(const QString& id, bool up) { moveJob(QUuid::fromString(id), up); }

void EnrichmentState::clearFinishedJobs()
{
    editQueue(EnrichQueue::clearFinished);
    recomputeQueueProgress();
}

void EnrichmentState::clearQueue()
{
    bool wasRunning = false;
    // The running state has to be noted before the list is emptied, as it decides whether a drain
    // must be stopped.
    editQueue([&](Jobs& jobs) {
        for (const EnrichJob& j : jobs)
            wasRunning = wasRunning || j.status == Status::running;
        jobs.clear();
    });
    if (wasRunning) {
        nextEnrichToken();
        setEnrichRunning(false);
    }
    // Lifts the pause too, so the next job added starts at once.
    setEnrichPaused(false);
    recomputeQueueProgress();
    m_context.flashToast(QStringLiteral("Queue cleared"));
}

void EnrichmentState::prioritiseEnrichFolder()
{
    Q_EMIT enrichFolderChooserRequested(QStringLiteral("Prioritise"), QStringLiteral("Make this folder searchable first"));
}

void EnrichmentState::prioritiseEnrichFolderChosen(const QUrl& folder)
{
    if (!folder.isLocalFile())
        return;
    // Cleaning drops a trailing slash, which would leave fileName empty: "/data/Photos/" gives
    // "Photos".
    const QString path = QDir::cleanPath(folder.toLocalFile());
    const QString name = QFileInfo(path).fileName();
    EnrichJob job;
    job.label = name;
    job.detail = QStringLiteral("everything in ") + name;
    job.scope = path;
    job.total = sharedStore()->countUnder(path);
    // Goes to the very front of the list. A job already running is not interrupted; this one is
    // picked when the drain next looks for a queued job.
    editQueue([&](Jobs& jobs) { jobs.prepend(job); });
    setEnrichKickingOff(true);
    recomputeQueueProgress();
    ensureDrain();
    m_context.flashToast(QStringLiteral("Prioritising ") + name);
}

void EnrichmentState::moreEnrichFeed()
{
    // Never shows more than there is: with 20 shown, a step of 30 and 35 results, the new value is
    // 35.
    setEnrichFeedShown(std::min<qint64>(enrichFeedShown() + EnrichQueue::kFeedStep, enrichResults().size()));
}
