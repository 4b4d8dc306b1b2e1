// The job list of the enrichment queue as a table of states: where a new job
// goes, which job runs next, what the user may move or remove, and the sums
// the progress bar shows. AppState keeps the list and runs the jobs
// (AppStateEnrichQueue.cpp); these functions only edit the list.
#pragma once

#include "Model/Models/EnrichRecords.h"

#include <QList>
#include <QUuid>

#include <utility>

namespace EnrichQueue {

using Jobs = QList<EnrichJob>;

// Files a list job hands to one enrichment batch, and rows a cursor job
// fetches per batch for each worker (EnrichRun::batchFiles).
inline constexpr int kListSlice = 16;
inline constexpr int kCursorBatch = 30;
// The results drawer grows by this many rows.
inline constexpr int kFeedStep = 10;

// Index of the first job waiting to run; -1 when none waits.
int firstQueued(const Jobs& jobs);
// A job is queued or running.
bool hasDrainable(const Jobs& jobs);
// The job with `id`, or nullptr.
EnrichJob* find(Jobs& jobs, const QUuid& id);

// Inserts `job` just before the first queued job (at the end when none
// waits): after the job in progress, before every waiting one.
void insertBeforeWaiting(Jobs& jobs, const EnrichJob& job);
// Puts every running job back to queued.
void requeueRunning(Jobs& jobs);
// Moves a queued job to just before the first other queued job; false (and
// nothing changed) unless the job exists and is queued.
bool runNext(Jobs& jobs, const QUuid& id);
// Swaps a queued job with its queued neighbour above or below; false when
// either is not queued or there is no neighbour.
bool move(Jobs& jobs, const QUuid& id, bool up);

enum class Removal { none, removed, cancelledRunning };
// A running job stays in the list as cancelled; any other job leaves it.
Removal remove(Jobs& jobs, const QUuid& id);
// Drops done, cancelled and failed jobs, keeping the order of the rest.
void clearFinished(Jobs& jobs);
// (total, done) summed over the jobs that may still count: cancelled and
// failed jobs are left out.
std::pair<qint64, qint64> progress(const Jobs& jobs);

} // namespace EnrichQueue
