// Splitting work over the shared pool: every item runs exactly once, runs keep
// their alignment, calls from many threads and from inside a run finish, and
// an exception reaches the caller only after every run has ended.
#include "Platform/SplitWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

// Each test hands SplitWork a callback that counts what it is given, then asserts on the counts
// after the call returns. The counters sit on the test's stack and are captured by reference, so
// the calls must block until their last callback has ended. Because callbacks may overlap on
// several threads, shared state is atomic or guarded by a mutex.
TEST(SplitWorkTest, EveryItemOnceInAlignedRuns)
{
    struct Case {
        size_t n, perRun;
        unsigned threads;
        size_t align;
    };
    const Case cases[] = {{0, 1, 4, 1},     {1, 1, 4, 1},    {10, 100, 0, 1}, {1000, 10, 0, 1},
                          {1001, 10, 3, 8}, {77, 1, 64, 1},  {4096, 1, 0, 8}, {9, 2, 2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " items, " << c.perRun << " per run, " << c.threads << " threads");
        std::vector<std::atomic<int>> seen(c.n);
        std::mutex lock;
        std::vector<std::pair<size_t, size_t>> runs;
        SplitWork::run(c.n, c.perRun, c.threads, c.align, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                ++seen[i];
            std::lock_guard<std::mutex> g(lock);
            runs.push_back({begin, end});
        });
        for (size_t i = 0; i < c.n; ++i)
            ASSERT_EQ(seen[i].load(), 1) << i;
        // Runs are recorded in the order they finish, so they are sorted by start before the last
        // one can be told apart.
        std::sort(runs.begin(), runs.end());
        // The last run takes the remainder and is exempt: 1001 items at alignment 8 leave 1 over.
        // Writing r + 1 < size keeps an empty list from wrapping round.
        for (size_t r = 0; r + 1 < runs.size(); ++r)
            EXPECT_EQ((runs[r].second - runs[r].first) % c.align, 0u);
        if (c.threads > 0)
            EXPECT_LE(runs.size(), std::max<size_t>(1, c.threads));
    }
}

TEST(SplitWorkTest, ManyCallersAndNestedCallsFinish)
{
    std::atomic<long> total{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 8; ++t) {
        callers.emplace_back([&] {
            for (int k = 0; k < 50; ++k) {
                SplitWork::run(64, 1, 0, 1, [&](size_t begin, size_t end) {
                    // A run that splits its own work again, as a pool thread.
                    SplitWork::run(end - begin, 1, 0, 1, [&](size_t b, size_t e) { total += long(e - b); });
                });
            }
        });
    }
    for (std::thread& c : callers)
        c.join();
    // Each inner split adds up to exactly the outer run's length, so the sum is 25600 however the
    // runs are cut.
    EXPECT_EQ(total.load(), 8L * 50 * 64);
}

TEST(SplitWorkTest, AnExceptionArrivesAfterEveryRunEnded)
{
    std::atomic<int> ended{0};
    const size_t runs = 16;
    EXPECT_THROW(SplitWork::runTasks(runs,
                                     [&](size_t i) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                         // Counted before the throw, so run 3 is included in the
                                         // 16.
                                         ++ended;
                                         if (i == 3)
                                             throw std::runtime_error("run 3");
                                     }),
                 std::runtime_error);
    EXPECT_EQ(ended.load(), int(runs));
}
