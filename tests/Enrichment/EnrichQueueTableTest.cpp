// The job list's state table: where jobs go, what may move, what removal and
// clearing do, and the progress sums.
#include "Model/Enrichment/EnrichQueue.h"

#include <gtest/gtest.h>

namespace {

using S = EnrichJob::Status;

// Jobs named by letter with the given statuses, e.g. "R:a Q:b D:c".
EnrichQueue::Jobs jobs(const QString& spec)
{
    EnrichQueue::Jobs out;
    // Skipping empty parts makes "" an empty list rather than one job without a letter, which
    // part.at(0) could not handle.
    for (const QString& part : spec.split(' ', Qt::SkipEmptyParts)) {
        // The id is left as EnrichJob sets it. The tests find jobs by id, so it has to differ from
        // job to job.
        EnrichJob j;
        const QChar kind = part.at(0);
        // Any letter other than R, D, C or F means queued. "R:a" gives a running job, with the
        // label taken from the third character on.
        j.status = kind == 'R' ? S::running : kind == 'D' ? S::done : kind == 'C' ? S::cancelled
                 : kind == 'F' ? S::failed : S::queued;
        j.label = part.mid(2);
        out << j;
    }
    return out;
}

// The reverse of jobs(): a list built from "R:a Q:b" prints as "R:a Q:b" again, so a whole list
// can be compared as one string. A new status needs a letter in both functions, or it shows as Q.
QString describe(const EnrichQueue::Jobs& js)
{
    QStringList parts;
    for (const EnrichJob& j : js) {
        const char* k = j.status == S::running ? "R" : j.status == S::done ? "D" : j.status == S::cancelled ? "C"
                      : j.status == S::failed ? "F" : "Q";
        parts << QString::fromLatin1(k) + ':' + j.label;
    }
    return parts.join(' ');
}

// Returns the first job with the label, so labels within one list should differ. An unknown label
// gets a fresh id that matches no job, which is how the "missing" rows work.
QUuid idOf(const EnrichQueue::Jobs& js, const QString& label)
{
    for (const EnrichJob& j : js)
        if (j.label == label)
            return j.id;
    return QUuid::createUuid(); // no such job
}

} // namespace

TEST(EnrichQueueTable, NewScopedJobGoesAfterTheRunningJobAndBeforeEveryWaitingOne)
{
    // The new job takes the place of the first waiting one: in "D:a R:b Q:c" it lands at index 2
    // and c moves to 3. With nothing waiting, or an empty list, it goes to the end.
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"", "Q:new"},
        {"R:a", "R:a Q:new"},
        {"R:a Q:b Q:c", "R:a Q:new Q:b Q:c"},
        {"D:a R:b Q:c", "D:a R:b Q:new Q:c"},
        {"D:a C:b", "D:a C:b Q:new"},
    };
    for (const auto& c : cases) {
        EnrichQueue::Jobs js = jobs(c.before);
        EnrichQueue::insertBeforeWaiting(js, jobs("Q:new").first());
        EXPECT_EQ(describe(js), c.after) << c.before;
    }
}

TEST(EnrichQueueTable, RunNextMovesOnlyAWaitingJobAheadOfTheOtherWaitingJobs)
{
    // The result says whether the job was waiting, not whether the order changed: b is already
    // first in the second row and still gives true. In the first row d goes from index 3 to 1, and
    // b and c keep their order.
    const struct {
        const char* before;
        const char* job;
        bool moved;
        const char* after;
    } cases[] = {
        {"R:a Q:b Q:c Q:d", "d", true, "R:a Q:d Q:b Q:c"},
        {"R:a Q:b Q:c", "b", true, "R:a Q:b Q:c"},
        {"R:a Q:b", "a", false, "R:a Q:b"},
        {"D:a Q:b", "a", false, "D:a Q:b"},
        {"Q:a", "missing", false, "Q:a"},
    };
    for (const auto& c : cases) {
        EnrichQueue::Jobs js = jobs(c.before);
        EXPECT_EQ(EnrichQueue::runNext(js, idOf(js, c.job)), c.moved) << c.before << " " << c.job;
        // Checked for refused moves too, which must leave the list as it was.
        EXPECT_EQ(describe(js), c.after) << c.before << " " << c.job;
    }
}

TEST(EnrichQueueTable, MoveSwapsOnlyTwoWaitingNeighbours)
{
    const struct {
        const char* before;
        const char* job;
        bool up;
        const char* after;
    } cases[] = {
        {"Q:a Q:b Q:c", "b", true, "Q:b Q:a Q:c"},
        {"Q:a Q:b Q:c", "b", false, "Q:a Q:c Q:b"},
        {"R:a Q:b Q:c", "b", true, "R:a Q:b Q:c"},   // nothing moves past a running job
        {"D:a Q:b", "b", true, "D:a Q:b"},           // nor past a finished one
        {"Q:a Q:b", "a", true, "Q:a Q:b"},           // no neighbour above
        {"Q:a Q:b", "b", false, "Q:a Q:b"},          // none below
        {"R:a Q:b", "a", false, "R:a Q:b"},          // a running job never moves
    };
    for (const auto& c : cases) {
        EnrichQueue::Jobs js = jobs(c.before);
        // Moves by a single place, and only if the neighbour on that side is waiting as well;
        // otherwise the list stays the same.
        EnrichQueue::move(js, idOf(js, c.job), c.up);
        EXPECT_EQ(describe(js), c.after) << c.before << " " << c.job << (c.up ? " up" : " down");
    }
}

TEST(EnrichQueueTable, RemovingTheRunningJobCancelsItAndAnyOtherLeavesTheList)
{
    // A running job stays in the list and turns from R to C, while waiting and finished ones
    // disappear. The return value tells these outcomes apart, with none for an unknown id.
    const struct {
        const char* before;
        const char* job;
        EnrichQueue::Removal removal;
        const char* after;
    } cases[] = {
        {"R:a Q:b", "a", EnrichQueue::Removal::cancelledRunning, "C:a Q:b"},
        {"R:a Q:b", "b", EnrichQueue::Removal::removed, "R:a"},
        {"D:a C:b F:c", "b", EnrichQueue::Removal::removed, "D:a F:c"},
        {"Q:a", "missing", EnrichQueue::Removal::none, "Q:a"},
    };
    for (const auto& c : cases) {
        EnrichQueue::Jobs js = jobs(c.before);
        EXPECT_EQ(EnrichQueue::remove(js, idOf(js, c.job)), c.removal) << c.before << " " << c.job;
        EXPECT_EQ(describe(js), c.after) << c.before << " " << c.job;
    }
}

TEST(EnrichQueueTable, ClearingFinishedJobsKeepsTheRestInOrder)
{
    // Done, cancelled and failed all count as finished; the running job d stays in its place
    // between b and f.
    EnrichQueue::Jobs js = jobs("D:a Q:b C:c R:d F:e Q:f");
    EnrichQueue::clearFinished(js);
    EXPECT_EQ(describe(js), "Q:b R:d Q:f");

    EnrichQueue::Jobs waiting = jobs("Q:a Q:b");
    EnrichQueue::clearFinished(waiting);
    EXPECT_EQ(describe(waiting), "Q:a Q:b");
}

TEST(EnrichQueueTable, ProgressLeavesOutCancelledAndFailedJobs)
{
    EnrichQueue::Jobs js = jobs("D:a R:b C:c F:d Q:e");
    // Matched to the jobs by position. Each total is double the one before, so every choice of
    // jobs has a different sum and a wrong one cannot pass by chance.
    const qint64 totals[] = {10, 20, 40, 80, 160};
    const qint64 dones[] = {10, 5, 7, 3, 0};
    for (int i = 0; i < js.size(); ++i) {
        js[i].total = totals[i];
        js[i].done = dones[i];
    }
    // Total first, then done. Jobs a, b and e give 10 + 20 + 160 = 190 and 10 + 5 + 0 = 15; the 40
    // and 80 of c and d are left out.
    EXPECT_EQ(EnrichQueue::progress(js), std::make_pair(qint64(190), qint64(15)));
    EXPECT_EQ(EnrichQueue::progress({}), std::make_pair(qint64(0), qint64(0)));
}

TEST(EnrichQueueTable, RequeueingPutsRunningJobsBackAndTellsDrainableLists)
{
    EnrichQueue::Jobs js = jobs("D:a R:b Q:c");
    // The job changes status without changing place, so b is still ahead of c and is the first
    // queued job, at index 1.
    EnrichQueue::requeueRunning(js);
    EXPECT_EQ(describe(js), "D:a Q:b Q:c");
    EXPECT_EQ(EnrichQueue::firstQueued(js), 1);
    EXPECT_TRUE(EnrichQueue::hasDrainable(js));
    EXPECT_FALSE(EnrichQueue::hasDrainable(jobs("D:a C:b F:c")));
    // A running job does not count as queued; -1 means that none is.
    EXPECT_EQ(EnrichQueue::firstQueued(jobs("R:a D:b")), -1);
}
