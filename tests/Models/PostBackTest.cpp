// Background work handing its result back to a feature object: the result
// runs on the main thread while the object lives, and is dropped once it is
// gone, even when the main thread deletes the object while a worker posts.
#include "Model/Models/PostBack.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(PostWhileAlive, TheResultRunsOnTheMainThreadOnlyWhileItsObjectLives)
{
    for (const bool deletedFirst : {false, true}) {
        SCOPED_TRACE(deletedFirst ? "object deleted before the result arrives" : "object alive");
        auto* target = new QObject;
        const QPointer<QObject> alive(target);
        QThread* ranOn = nullptr;
        std::thread worker([&] { postWhileAlive(alive, [&] { ranOn = QThread::currentThread(); }); });
        worker.join();
        if (deletedFirst)
            delete target;
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(ranOn, deletedFirst ? nullptr : QCoreApplication::instance()->thread());
        if (!deletedFirst)
            delete target;
    }
}

// A worker posting while the main thread deletes the object: the object is
// never touched from the worker (once deleted, nothing may read it), and no
// result reaches it afterwards.
TEST(PostWhileAlive, AnObjectDeletedWhileAWorkerPostsIsNeverReachedAgain)
{
    for (int round = 0; round < 300; ++round) {
        auto* target = new QObject;
        const QPointer<QObject> alive(target);
        std::atomic<int> posts{0};
        std::atomic<bool> stop{false};
        std::atomic<int> ranAfterDelete{0};
        std::atomic<bool> deleted{false};
        std::thread worker([&] {
            while (!stop.load()) {
                postWhileAlive(alive, [&] {
                    if (deleted.load())
                        ++ranAfterDelete;
                });
                ++posts;
            }
        });
        while (posts.load() < 50)
            std::this_thread::yield();
        delete target;
        deleted = true;
        const int at = posts.load();
        while (posts.load() < at + 50)
            std::this_thread::yield();
        stop = true;
        worker.join();
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(ranAfterDelete.load(), 0) << "round " << round;
    }
}
