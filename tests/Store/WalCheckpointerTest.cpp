// The checkpointer runs its job on its own thread after a kick, folds kicks
// that arrive while the job runs into one more run, and stops after the run
// in progress.
#include "Model/Store/WalCheckpointer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <pthread.h>

using namespace std::chrono_literals;

TEST(WalCheckpointer, KicksRunTheJobOffTheCallersThreadAndFoldWhileItRuns)
{
    std::atomic<int> runs{0};
    std::atomic<bool> offThread{true};
    const std::thread::id caller = std::this_thread::get_id();
    std::promise<void> firstStarted;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
        WalCheckpointer copier([&] {
            if (std::this_thread::get_id() == caller)
                offThread = false;
            if (++runs == 1) {
                firstStarted.set_value();
                released.wait();
            }
        });
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(runs, 0); // nothing without a kick

        copier.kick();
        firstStarted.get_future().wait();
        for (int i = 0; i < 5; ++i)
            copier.kick(); // while the first run holds: one more run
        release.set_value();
        for (int i = 0; i < 200 && runs < 2; ++i)
            std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(runs, 2);
    }
    EXPECT_TRUE(offThread);
}

TEST(WalCheckpointer, DestroyingItWaitsForTheRunInProgress)
{
    std::atomic<bool> finished{false};
    std::promise<void> started;
    {
        WalCheckpointer copier([&] {
            started.set_value();
            std::this_thread::sleep_for(50ms);
            finished = true;
        });
        copier.kick();
        started.get_future().wait();
    }
    EXPECT_TRUE(finished);
}

TEST(WalCheckpointer, ItsThreadCarriesItsOwnNameForProfilers)
{
    std::promise<std::string> name;
    WalCheckpointer copier([&] {
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        name.set_value(buf);
    });
    copier.kick();
    auto got = name.get_future();
    ASSERT_EQ(got.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(got.get(), "korvane.walcopy");
}

TEST(WalCheckpointer, WaitingForItReturnsOnceTheRunInProgressAndTheFoldedOneAreDone)
{
    std::atomic<int> runs{0};
    std::promise<void> firstStarted;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    WalCheckpointer copier([&] {
        if (runs == 0) {
            firstStarted.set_value();
            released.wait();
        }
        ++runs;
    });
    copier.waitIdle(); // nothing asked: at once

    copier.kick();
    firstStarted.get_future().wait();
    copier.kick(); // folded into one more run
    auto waited = std::async(std::launch::async, [&] {
        copier.waitIdle();
        return runs.load();
    });
    EXPECT_EQ(waited.wait_for(30ms), std::future_status::timeout) << "returned while the first run held";
    release.set_value();
    ASSERT_EQ(waited.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(waited.get(), 2);
}
