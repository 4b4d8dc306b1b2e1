#include "Model/Enrichment/EnrichQueue.h"

namespace EnrichQueue {

using Status = EnrichJob::Status;

int firstQueued(const Jobs& jobs)
{
    for (int i = 0; i < jobs.size(); ++i)
        if (jobs.at(i).status == Status::queued)
            return i;
    return -1;
}

bool hasDrainable(const Jobs& jobs)
{
    for (const EnrichJob& j : jobs)
        if (j.status == Status::queued || j.status == Status::running)
            return true;
    return false;
}

EnrichJob* find(Jobs& jobs, const QUuid& id)
{
    for (EnrichJob& j : jobs)
        if (j.id == id)
            return &j;
    return nullptr;
}

void insertBeforeWaiting(Jobs& jobs, const EnrichJob& job)
{
    const int at = firstQueued(jobs);
    jobs.insert(at < 0 ? jobs.size() : at, job);
}

void requeueRunning(Jobs& jobs)
{
    for (EnrichJob& j : jobs)
        if (j.status == Status::running)
            j.status = Status::queued;
}

bool runNext(Jobs& jobs, const QUuid& id)
{
    const EnrichJob* j = find(jobs, id);
    if (!j || j->status != Status::queued)
        return false;
    const EnrichJob job = *j;
    jobs.removeIf([&](const EnrichJob& x) { return x.id == id; });
    insertBeforeWaiting(jobs, job);
    return true;
}

bool move(Jobs& jobs, const QUuid& id, bool up)
{
    int at = -1;
    for (int i = 0; i < jobs.size(); ++i)
        if (jobs.at(i).id == id)
            at = i;
    if (at < 0 || jobs.at(at).status != Status::queued)
        return false;
    const int other = up ? at - 1 : at + 1;
    if (other < 0 || other >= jobs.size() || jobs.at(other).status != Status::queued)
        return false;
    jobs.swapItemsAt(at, other);
    return true;
}

Removal remove(Jobs& jobs, const QUuid& id)
{
    EnrichJob* j = find(jobs, id);
    if (!j)
        return Removal::none;
    if (j->status == Status::running) {
        j->status = Status::cancelled;
        return Removal::cancelledRunning;
    }
    jobs.removeIf([&](const EnrichJob& x) { return x.id == id; });
    return Removal::removed;
}

void clearFinished(Jobs& jobs)
{
    jobs.removeIf([](const EnrichJob& j) {
        return j.status == Status::done || j.status == Status::cancelled || j.status == Status::failed;
    });
}

std::pair<qint64, qint64> progress(const Jobs& jobs)
{
    qint64 total = 0;
    qint64 done = 0;
    for (const EnrichJob& j : jobs) {
        if (j.status == Status::cancelled || j.status == Status::failed)
            continue;
        total += j.total;
        done += j.done;
    }
    return {total, done};
}

} // namespace EnrichQueue
