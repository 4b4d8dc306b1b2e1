#include "Model/Enrichment/EnrichRun.h"

#include "Model/Enrichment/EnrichBacklog.h"

#include "Model/Enrichment/EnrichText.h"
#include "Model/Enrichment/NLP.h"
#include "Model/Models/PostBack.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/PlainText.h"
#include "Platform/SystemMemory.h"

#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace EnrichRun {

namespace {

// The characters of text that the passages of one file cover at most.
constexpr int kMaxSearchText =
    (EnrichText::kMaxPassages - 1) * EnrichText::kPassageStep + EnrichText::kPassageChars;

} // namespace

Services Services::device()
{
    Services s;
    s.readers = EnrichCompute::Readers::device();
    s.embedPassage = &NLP::embed;
    return s;
}

SummaryDepth summaryDepth(const QString& ext, SummaryDepth base)
{
    if (base != SummaryDepth::deep)
        return base;
    static const QStringList deepDocs = {"pdf",  "rtf", "txt",  "md",  "markdown",
                                         "tex",  "epub", "doc", "odt", "html"};
    const QString e = ext.toLower();
    if (deepDocs.contains(e) || Content::officeExts.contains(e) || Content::iworkExts.contains(e))
        return SummaryDepth::deep;
    return SummaryDepth::brief;
}

namespace {

// Computes one file and hands its rows to the store's writer; the returned
// save is written by the time waitForSave returns.
std::pair<EnrichOutcome, std::shared_ptr<SQLiteStore::QueuedSave>>
computeAndQueue(const ScannedFile& file, SQLiteStore& st, bool useLLM, const Services& s)
{
    EnrichOutcome out{file, EnrichCompute::compute(file, s.readers), QString()};
    const EnrichCompute::EnrichComputed& c = out.computed;

    if (useLLM && s.summarize && c.hasText && c.text)
        out.summary = s.summarize(*c.text, summaryDepth(file.ext, s.baseDepth)).value_or(QString());

    SQLiteStore::EnrichmentRows rows;
    rows.embedding = c.vector;
    rows.summary = out.summary;
    rows.entities = c.entities;
    rows.withUserTags = true; // merged by the writer: mergeUnique(entities, the path's tags)
    rows.method = c.method;
    rows.imageMeta = c.imageMeta;

    // Passages of longer document texts (never of images), each with its vector.
    const bool image = Content::imageExts.contains(file.ext.toLower());
    if (c.hasText && !image && c.text && PlainText::hasGraphemes(*c.text, kMinPassageSource) && s.embedPassage) {
        std::vector<SQLiteStore::Chunk> chunks;
        for (const EnrichText::Passage& p : EnrichText::makeChunks(*c.text)) {
            if (p.text.isEmpty())
                continue;
            const auto vec = s.embedPassage(p.text);
            if (!vec || vec->empty())
                continue;
            chunks.push_back({p.ord, p.start, p.text, *vec});
        }
        if (!chunks.empty())
            rows.chunks = std::move(chunks);
    }
    // A file of the passage catch-up's types read here for passages that gave
    // none would otherwise be read again by the next background pass, only to
    // give none again (every such file of a library, once more after its first
    // enrichment): it is left out of the catch-up, by the catch-up's own rule
    // for the files it reads itself, where it would read the same text the
    // same way.
    if (!rows.chunks && !image && EnrichBacklog::chunkExts().contains(file.ext.toLower())
        && EnrichBacklog::emptyAnswerStands(EnrichBacklog::Stage::passages, file, s))
        rows.noPassagesAt = qint64(file.modified);
    // The content search finds a document by the words of its text: passages
    // bring theirs; a document without passages (too short for them, or no
    // passage vectors) keeps as much of its text as passages would hold.
    if (!rows.chunks && c.hasText && !image && c.text)
        rows.text = c.text->trimmed().left(kMaxSearchText);
    auto save = st.queueEnrichment(file.path, std::move(rows));
    return {std::move(out), std::move(save)};
}

} // namespace

EnrichOutcome computeAndPersist(const ScannedFile& file, SQLiteStore& st, bool useLLM, const Services& s)
{
    auto [out, save] = computeAndQueue(file, st, useLLM, s);
    st.waitForSave(save);
    return std::move(out);
}

int parallelWidth(bool lowMemoryMode, int cores, quint64 memoryBytes, bool useLLM)
{
    if (lowMemoryMode)
        return 1;
    const quint64 gib = memoryBytes >> 30;
    const int cap = (gib < 9 || useLLM) ? 2 : (gib < 17 ? 3 : 6);
    return cores - 2 < 2 ? 2 : std::min(cores - 2, cap);
}

int parallelWidth(bool lowMemoryMode, bool useLLM)
{
    return parallelWidth(lowMemoryMode, QThread::idealThreadCount(), SystemMemory::physicalBytes(), useLLM);
}

int batchFiles(int perLane, int width) { return std::max(1, perLane) * std::max(1, width); }

namespace {

// The workers of every batch. Their threads stay alive between batches, so the
// per-thread readers (the OCR engine, the cascades) are loaded once, not per batch.
QThreadPool& workerPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool; // lives as long as the process
        p->setMaxThreadCount(std::max(8, QThread::idealThreadCount()));
        p->setExpiryTimeout(120000);
        return p;
    }();
    return *pool;
}

} // namespace

QList<EnrichOutcome> enrichConcurrently(const QList<ScannedFile>& files, SQLiteStore& st, bool useLLM, int width,
                                        const Services& s, const StopCheck& stop)
{
    QList<EnrichOutcome> outcomes;
    if (files.isEmpty())
        return outcomes;
    // `width` lanes, each taking the next file until none is left. A lane
    // hands a file's rows to the store's writer thread and goes on with its
    // next file (no lane stops to write); the run returns once every save of
    // it is written.
    const int lanes = int(std::min<qsizetype>(std::max(1, width), files.size()));
    std::atomic<qsizetype> next{0};
    QMutex mutex;
    QSemaphore finished;
    std::vector<std::shared_ptr<SQLiteStore::QueuedSave>> saves;
    saves.reserve(size_t(files.size()));
    for (int lane = 0; lane < lanes; ++lane) {
        workerPool().start([&] {
            for (qsizetype i = next++; i < files.size() && !(stop && stop()); i = next++) {
                auto [o, save] = computeAndQueue(files[i], st, useLLM, s);
                QMutexLocker lock(&mutex);
                outcomes.append(std::move(o));
                saves.push_back(std::move(save));
            }
            finished.release();
        });
    }
    finished.acquire(lanes);
    for (const auto& save : saves)
        st.waitForSave(save);
    return outcomes;
}

NextBatch pagedBatches(std::shared_ptr<SQLiteStore> st, QStringList terms, std::optional<QString> group,
                       std::optional<QString> scope, QStringList exts, int limit, qint64 afterMod, qint64 afterRow)
{
    auto after = std::make_shared<std::pair<qint64, qint64>>(afterMod, afterRow);
    return [st = std::move(st), terms = std::move(terms), group = std::move(group), scope = std::move(scope),
            exts = std::move(exts), limit, after]() -> std::optional<QList<ScannedFile>> {
        const auto batch = st->enrichBatchChecked(after->first, after->second, terms, group, scope, exts, limit);
        if (!batch)
            return std::nullopt;
        if (!batch->empty())
            *after = {qint64(batch->back().modified), batch->back().id};
        return QList<ScannedFile>(batch->begin(), batch->end());
    };
}

void startBatch(const QList<ScannedFile>& files, std::shared_ptr<SQLiteStore> st, bool useLLM, int width,
                const Services& s, QObject* context, std::function<void(QList<EnrichOutcome>)> done,
                StopCheck stop)
{
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([files, st, useLLM, width, s, guard, done = std::move(done),
                                          stop = std::move(stop)] {
        QList<EnrichOutcome> outcomes = enrichConcurrently(files, *st, useLLM, width, s, stop);
        postWhileAlive(guard, [done, outcomes = std::move(outcomes)] { done(outcomes); });
    });
}

namespace {

// One batch of a run of batches: its files, how many were handed to a worker
// and finished, and what the finished ones gave.
struct RunBatch {
    QList<ScannedFile> files;
    // The files in the order they are handed out, PDFs and the others apart.
    std::vector<qsizetype> pdfs, others;
    size_t pdfsHanded = 0, othersHanded = 0;
    qsizetype handed = 0;
    qsizetype finished = 0;
    QList<EnrichOutcome> outcomes;
    std::vector<std::shared_ptr<SQLiteStore::QueuedSave>> saves;
};

// What the workers of a run of batches share, under `mutex`.
struct BatchRun {
    // Batches held at once: the oldest, whose PDFs may still be read, and
    // those the other workers went on with meanwhile.
    static constexpr size_t kHeld = 4;
    int pdfsRunning = 0; // PDFs being computed
    int pdfCap = 1;      // PDFs computed at once while other files are left
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<RunBatch>> batches; // in fetch order, dropped once given
    bool fetching = false;
    bool exhausted = false; // no further batch: none left, a fetch failed or the run stopped
    bool failed = false;
    bool stopped = false;
    int lanes = 0; // workers still running

    // Whether the oldest batch gets no further file and every file it handed
    // out is finished.
    bool oldestDone() const
    {
        if (batches.empty())
            return false;
        const RunBatch& b = *batches.front();
        return b.finished == b.handed && (b.handed == b.files.size() || stopped || lanes == 0);
    }
};

} // namespace

bool enrichBatches(const NextBatch& next, SQLiteStore& st, bool useLLM, int width, const Services& s,
                   const BatchDone& done, const StopCheck& stop)
{
    auto run = std::make_shared<BatchRun>();
    run->lanes = std::max(1, width);
    const int lanes = run->lanes;
    run->pdfCap = std::max(1, lanes / 2);
    for (int lane = 0; lane < lanes; ++lane) {
        workerPool().start([run, &next, &st, useLLM, &s, &stop] {
            std::unique_lock<std::mutex> lock(run->mutex);
            for (;;) {
                if (run->stopped)
                    break;
                lock.unlock();
                const bool stopNow = stop && stop();
                lock.lock();
                if (stopNow) {
                    run->stopped = run->exhausted = true;
                    run->changed.notify_all();
                    break;
                }
                // The oldest batch's next PDF while fewer than pdfCap are read,
                // else the next other file of the oldest batch that has one,
                // else a new batch; with none to fetch, a PDF after all. A
                // fetch under way on another worker may bring other files:
                // wait for it rather than take a PDF past the cap.
                std::shared_ptr<RunBatch> from;
                bool pdf = false;
                const auto take = [&](bool pdfs) {
                    for (const auto& h : run->batches) {
                        if (pdfs ? h->pdfsHanded < h->pdfs.size() : h->othersHanded < h->others.size()) {
                            from = h;
                            pdf = pdfs;
                            return true;
                        }
                    }
                    return false;
                };
                const bool canFetch = !run->exhausted && !run->fetching && run->batches.size() < BatchRun::kHeld;
                const bool noneToFetch = run->exhausted || run->batches.size() >= BatchRun::kHeld;
                if ((run->pdfsRunning < run->pdfCap && take(true)) || take(false) || (noneToFetch && take(true))) {
                    RunBatch& b = *from;
                    const qsizetype i = pdf ? b.pdfs[b.pdfsHanded++] : b.others[b.othersHanded++];
                    ++b.handed;
                    run->pdfsRunning += pdf;
                    lock.unlock();
                    auto [o, save] = computeAndQueue(b.files.at(i), st, useLLM, s);
                    lock.lock();
                    run->pdfsRunning -= pdf;
                    b.outcomes.append(std::move(o));
                    b.saves.push_back(std::move(save));
                    ++b.finished;
                    run->changed.notify_all();
                    continue;
                }
                if (run->exhausted)
                    break;
                if (!canFetch) {
                    run->changed.wait(lock);
                    continue;
                }
                run->fetching = true;
                lock.unlock();
                std::optional<QList<ScannedFile>> got = next();
                lock.lock();
                run->fetching = false;
                if (!got || got->isEmpty()) {
                    run->failed = !got;
                    run->exhausted = true;
                } else {
                    auto b = std::make_shared<RunBatch>();
                    b->files = std::move(*got);
                    b->saves.reserve(size_t(b->files.size()));
                    for (qsizetype i = 0; i < b->files.size(); ++i)
                        (b->files.at(i).ext.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0 ? b->pdfs : b->others)
                            .push_back(i);
                    run->batches.push_back(std::move(b));
                }
                run->changed.notify_all();
            }
            --run->lanes;
            run->changed.notify_all();
        });
    }
    // Give each batch once it is done and saved; the workers go on with the next meanwhile.
    std::unique_lock<std::mutex> lock(run->mutex);
    for (;;) {
        run->changed.wait(lock, [&] { return run->oldestDone() || (run->batches.empty() && run->lanes == 0); });
        if (run->batches.empty())
            break;
        const std::shared_ptr<RunBatch> b = run->batches.front();
        lock.unlock();
        for (const auto& save : b->saves)
            st.waitForSave(save);
        if (!b->outcomes.isEmpty() && done)
            done(std::move(b->outcomes));
        lock.lock();
        run->batches.pop_front();
        run->changed.notify_all();
    }
    // Every worker has left: none touches `next`, `st` or `s` after this.
    run->changed.wait(lock, [&] { return run->lanes == 0; });
    return !run->failed;
}

void startBatches(NextBatch next, std::shared_ptr<SQLiteStore> st, bool useLLM, int width, const Services& s,
                  QObject* context, std::function<void(QList<EnrichOutcome>)> batchDone,
                  std::function<void(bool)> finished, StopCheck stop)
{
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([next = std::move(next), st, useLLM, width, s, guard,
                                          batchDone = std::move(batchDone), finished = std::move(finished),
                                          stop = std::move(stop)] {
        const bool ok = enrichBatches(
            next, *st, useLLM, width, s,
            [&](QList<EnrichOutcome> outcomes) {
                postWhileAlive(guard, [batchDone, outcomes = std::move(outcomes)] {
                    if (batchDone)
                        batchDone(outcomes);
                });
            },
            stop);
        postWhileAlive(guard, [finished, ok] {
            if (finished)
                finished(ok);
        });
    });
}

bool isAtOrBelow(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    if (path == folder)
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

void ingest(Progress& p, const QList<EnrichOutcome>& outcomes)
{
    if (outcomes.isEmpty())
        return;
    for (const EnrichOutcome& o : outcomes) {
        p.analyzedIds.insert(o.file.id);
        if (o.computed.vector)
            p.hasEmbeddings = true;
    }

    if (p.enrichScoped) {
        qint64 count = 0;
        if (p.enrichFocusPath) {
            for (const EnrichOutcome& o : outcomes)
                count += isAtOrBelow(o.file.path, *p.enrichFocusPath);
        } else {
            count = outcomes.size();
        }
        if (count > 0)
            p.enrichUniverseReady = std::min(p.enrichUniverseReady + count, p.enrichUniverseTotal);
    }

    for (const SuggestedRoot& r : p.roots) {
        if (!r.selected)
            continue;
        const QString path = r.url ? r.url->path() : r.path;
        if (path.isEmpty())
            continue;
        qint64 count = 0;
        for (const EnrichOutcome& o : outcomes)
            count += isAtOrBelow(o.file.path, path);
        if (count > 0)
            p.rootEnriched[path] = std::min(p.rootEnriched.value(path, 0) + count, p.rootCounts.value(path, 0));
    }

    QList<EnrichResult> fresh;
    for (auto it = outcomes.crbegin(); it != outcomes.crend(); ++it) {
        EnrichResult r;
        r.file = it->file;
        r.preview = it->computed.preview;
        r.extractable = it->computed.extractable;
        r.tags = it->computed.tags;
        r.entities = it->computed.entities;
        r.method = it->computed.method;
        r.embedded = it->computed.vector.has_value();
        r.summary = it->summary;
        r.state = EnrichResult::State::done;
        fresh << r;
    }
    p.enrichResults = fresh + p.enrichResults;
    if (p.enrichResults.size() > kFeedRows)
        p.enrichResults.resize(kFeedRows);
    p.enrichKickingOff = false;
}

} // namespace EnrichRun
