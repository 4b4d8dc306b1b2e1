// Enriching files and making the results visible: one file computed and saved
// (with an optional on-device summary and its passages), a batch run on a
// bounded number of worker threads sized to the machine, and the outcomes
// applied to the state the screens show. The job queue, the background pass
// and the single-file actions all go through here. Nothing here runs on the
// main thread except `ingest` and the completion callbacks.
#pragma once

#include "Model/Models/StateTypes.h"
#include "Model/Engines/OnDeviceLLM.h"
#include "Model/Enrichment/EnrichCompute.h"
#include "Model/Models/EnrichRecords.h"
#include "Model/Models/ScanRecords.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

class QObject;
class SQLiteStore;

namespace EnrichRun {

using SummaryDepth = OnDeviceLLM::SummaryDepth;
using EnrichOutcome = AppStateTypes::EnrichOutcome;

// Texts shorter than this get no passages.
inline constexpr int kMinPassageSource = 200;
// The results feed keeps this many rows.
inline constexpr int kFeedRows = 60;

struct Services {
    EnrichCompute::Readers readers;
    // The on-device model's summary of a text; unset while no model is
    // available (no summary is asked for then).
    std::function<std::optional<QString>(const QString& text, SummaryDepth depth)> summarize;
    SummaryDepth baseDepth = SummaryDepth::brief;
    // The vector of one passage (its first 1000 characters).
    std::function<std::optional<std::vector<float>>(const QString& text)> embedPassage;

    // The device's readers and embedding, no model.
    static Services device();
};

// The summary depth for a file: `base` unless it is deep, when documents stay
// deep and everything else gets a brief summary.
SummaryDepth summaryDepth(const QString& ext, SummaryDepth base);

// Computes, optionally summarises, and saves one file: embedding, analysis,
// photo metadata and passages in one store transaction. Blocking.
EnrichOutcome computeAndPersist(const ScannedFile& file, SQLiteStore& st, bool useLLM, const Services& s);

// How many files run at once: 1 in low-memory mode, else the processors less
// two, at least 2 and at most 2 (under 9 GiB, or when the model summarises),
// 3 (under 17 GiB) or 6.
int parallelWidth(bool lowMemoryMode, int cores, quint64 memoryBytes, bool useLLM);
// The same for this machine.
int parallelWidth(bool lowMemoryMode, bool useLLM);

// Files fetched for one batch run on `width` workers: `perLane` for each.
// Every batch ends with a wait for its slowest file and its last save, so
// six workers given the batch of one spent a third of their time waiting;
// a pause, or a newer pass, still waits for at most `perLane` files a worker.
int batchFiles(int perLane, int width);

// Whether the run should take no further file (its job was removed, or the
// queue paused); asked by each worker before each file, on its own thread.
using StopCheck = std::function<bool()>;

// Runs computeAndPersist over every file with `width` worker threads and
// returns the outcomes in finishing order. Once `stop` says so, no worker
// starts another file: the files already begun are finished and saved, and
// only theirs are returned. Blocks the calling thread; call it from a
// worker, never from the main thread.
QList<EnrichOutcome> enrichConcurrently(const QList<ScannedFile>& files, SQLiteStore& st, bool useLLM, int width,
                                        const Services& s, const StopCheck& stop = {});

// Starts the same run off the calling thread and hands the outcomes to `done`
// on `context`'s thread (dropped when `context` is gone first). The run keeps
// the store alive until it ends.
void startBatch(const QList<ScannedFile>& files, std::shared_ptr<SQLiteStore> st, bool useLLM, int width,
                const Services& s, QObject* context, std::function<void(QList<EnrichOutcome>)> done,
                StopCheck stop = {});

// Where a run of batches gets its next batch: called on a worker's thread,
// one call at a time, in order. An empty list when no file is left; nothing
// when the files could not be read.
using NextBatch = std::function<std::optional<QList<ScannedFile>>()>;
// The files still without an analysis that match (as enrichBatchChecked
// takes them), newest first, `limit` a call, paged through the index from
// (afterMod, afterRow) on; nothing when a read failed.
NextBatch pagedBatches(std::shared_ptr<SQLiteStore> st, QStringList terms, std::optional<QString> group,
                       std::optional<QString> scope, QStringList exts, int limit,
                       qint64 afterMod = std::numeric_limits<qint64>::max(),
                       qint64 afterRow = std::numeric_limits<qint64>::max());
// Given each batch's outcomes (in finishing order) once every file of it is
// computed and its rows written, batch after batch in the order fetched, on
// the thread that runs enrichBatches. A batch nothing was computed of (a stop
// before it began) is not given.
using BatchDone = std::function<void(QList<EnrichOutcome>)>;

// Runs batch after batch on `width` worker threads without a wait between
// them: a worker with no file left to take fetches the next batch and begins
// it while the last files of the ones before are still computed and saved.
// Files are taken oldest batch first, except PDFs: while other files are
// left, at most half the workers (at least one) read PDFs at once, and the
// others take the next other files, of a later batch when need be. A PDF's
// text comes from a helper process, and its worker mostly waits for it; a
// batch of PDFs alone gave the one writer few saves to write while the rest
// waited. At most four batches are held at once. Stops as
// enrichConcurrently does: once `stop` says so no worker begins a file or
// fetches a batch, and the files begun are finished, saved and given. Returns
// false when a fetch failed (the batches before it are given). Blocks the
// calling thread; call it from a worker, never from the main thread.
bool enrichBatches(const NextBatch& next, SQLiteStore& st, bool useLLM, int width, const Services& s,
                   const BatchDone& done, const StopCheck& stop = {});

// The same run off the calling thread: each batch's outcomes go to `batchDone`
// and then the run's end (false: a fetch failed) to `finished`, both on
// `context`'s thread (dropped when `context` is gone first). The run keeps the
// store alive until it ends.
void startBatches(NextBatch next, std::shared_ptr<SQLiteStore> st, bool useLLM, int width, const Services& s,
                  QObject* context, std::function<void(QList<EnrichOutcome>)> batchDone,
                  std::function<void(bool)> finished, StopCheck stop = {});

// What applying outcomes changes of the published state.
struct Progress {
    QSet<qint64> analyzedIds;
    bool hasEmbeddings = false;
    bool enrichScoped = false;
    std::optional<QString> enrichFocusPath;
    qint64 enrichUniverseReady = 0;
    qint64 enrichUniverseTotal = 0;
    QList<SuggestedRoot> roots;
    QMap<QString, qint64> rootEnriched;
    QMap<QString, qint64> rootCounts;
    QList<EnrichResult> enrichResults; // newest first
    bool enrichKickingOff = false;
};

// Adds the outcomes to the analysed set, the scoped and per-source counters
// (never above their totals) and the front of the results feed (at most 60).
void ingest(Progress& p, const QList<EnrichOutcome>& outcomes);

// True when `path` is `folder` or lies below it.
bool isAtOrBelow(const QString& path, const QString& folder);

} // namespace EnrichRun
