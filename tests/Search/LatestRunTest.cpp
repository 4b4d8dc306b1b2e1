// LatestRun hands a result to the UI thread only while no newer run of the
// same kind started, and never to a receiver that is gone.
#include "Model/Search/LatestRun.h"
#include "tests/Search/SearchTestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Drives LatestRun with jobs that wait in a manual executor until a test finishes them by index,
// so the order of completion is chosen instead of raced. Each start queues one job, and its result
// passes through the receiver's event loop before it counts as delivered. The tests interleave
// starts, finishes, invalidation and the receiver's destruction between those two steps. The last
// one swaps in the real thread pool to check which thread runs each half.
struct Runs {
    std::shared_ptr<ManualExecutor> exec = std::make_shared<ManualExecutor>();
    LatestRun latest;
    QObject receiver;
    QStringList delivered;

    void start(const QString& label)
    {
        // The work copies the label because it runs after this call has returned, when the
        // caller's temporary string is gone.
        latest.start(*exec, &receiver, [label] { return label; }, [this](QString r) { delivered << r; });
    }
};

} // namespace

TEST(LatestRun, OnlyTheNewestRunDeliversWhateverOrderTheyFinishIn)
{
    struct Case {
        const char* name;
        std::vector<size_t> finishOrder;
    };
    const Case cases[] = {
        {"older finishes first", {0, 1}},
        {"newer finishes first", {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runs r;
        r.start("first");
        r.start("second");
        // With {1, 0}, "second" is delivered first and the late "first" must add nothing; with {0,
        // 1}, "first" is already outdated when it finishes.
        for (size_t i : c.finishOrder)
            r.exec->finish(i);
        EXPECT_EQ(r.delivered, QStringList{"second"});
    }
}

TEST(LatestRun, AResultAlreadyQueuedIsDroppedWhenANewerRunStarts)
{
    Runs r;
    r.start("first");
    r.exec->jobs.at(0)(); // done, its delivery queued but not yet run
    r.start("second");
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.delivered.isEmpty());
    r.exec->finish(1);
    EXPECT_EQ(r.delivered, QStringList{"second"});
}

TEST(LatestRun, InvalidateDropsThePendingResultAndLaterRunsStillDeliver)
{
    Runs r;
    r.start("first");
    r.latest.invalidate();
    r.exec->finish(0);
    EXPECT_TRUE(r.delivered.isEmpty());
    r.start("second");
    // Finished jobs keep their place in the executor's list, so the second run is index 1.
    r.exec->finish(1);
    EXPECT_EQ(r.delivered, QStringList{"second"});
}

TEST(LatestRun, NothingReachesAReceiverThatIsGone)
{
    auto exec = std::make_shared<ManualExecutor>();
    LatestRun latest;
    bool delivered = false;
    {
        QObject receiver;
        latest.start(*exec, &receiver, [] { return 1; }, [&](int) { delivered = true; });
        // The work ends while the receiver is alive; the closing brace then destroys it before its
        // queued delivery can run.
        exec->jobs.at(0)();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

TEST(LatestRun, WorkWithoutAResultDeliversOnceOnTheReceiversThread)
{
    auto exec = std::make_shared<ManualExecutor>();
    LatestRun latest;
    QObject receiver;
    int ran = 0;
    int delivered = 0;
    latest.start(*exec, &receiver, [&] { ++ran; }, [&] { ++delivered; });
    exec->finish(0);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(delivered, 1);
}

TEST(LatestRun, RunsOnThePoolAndDeliversOnTheUiThread)
{
    LatestRun latest;
    QObject receiver;
    Qt::HANDLE workThread = nullptr;
    Qt::HANDLE deliverThread = nullptr;
    bool done = false;
    latest.start(
        *SearchExecutor::threadPool(), &receiver, [&] { workThread = QThread::currentThreadId(); return 7; },
        [&](int v) {
            deliverThread = QThread::currentThreadId();
            done = v == 7;
        });
    // Delivery needs this thread's event loop, so the wait pumps events, giving up after 2000
    // rounds of at least about 1 ms.
    for (int i = 0; i < 2000 && !done; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    ASSERT_TRUE(done);
    EXPECT_NE(workThread, QThread::currentThreadId());
    EXPECT_EQ(deliverThread, QThread::currentThreadId());
}
