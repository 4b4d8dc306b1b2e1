// Runs work away from the UI thread and hands its result back to the UI
// thread only when no newer run of the same kind has started since: the one
// way the state objects drop an outdated search, count or listing. Each kind
// of work (the palette's search, the facet counts, ...) owns one LatestRun.
// Work runs on the executor each start names (the thread pool in the
// application, a hand-driven one in tests); the result is delivered through a
// queued call on `receiver`'s thread, and never after `receiver` is gone.
#pragma once

#include "Model/Models/PostBack.h"
#include "Model/Search/SearchExecutor.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// Runs `work` through `executor`, then the continuation it returns on
// `receiver`'s thread (dropped when `receiver` is gone): background work
// whose every result counts.
void runInBackground(SearchExecutor& executor, QObject* receiver, std::function<std::function<void()>()> work);

class LatestRun {
public:
    // Runs `work()` through `executor`, then `deliver(result)` on the
    // receiver's thread if this is still the newest run. `work` must not touch
    // UI-thread state; for work that returns nothing, `deliver` takes no
    // argument.
    template <class Work, class Deliver>
    void start(SearchExecutor& executor, QObject* receiver, Work work, Deliver deliver)
    {
        const quint64 run = ++*m_newest;
        std::shared_ptr<std::atomic<quint64>> newest = m_newest;
        QPointer<QObject> target(receiver);
        executor.run([newest, run, target, work = std::move(work), deliver = std::move(deliver)]() mutable {
            if (newest->load() != run)
                return; // a newer run started before this one began
            using Result = std::invoke_result_t<Work&>;
            if constexpr (std::is_void_v<Result>) {
                work();
                postWhileAlive(target, [newest, run, deliver = std::move(deliver)]() mutable {
                    if (newest->load() == run)
                        deliver();
                });
            } else {
                auto result = std::make_shared<Result>(work());
                postWhileAlive(target, [newest, run, result, deliver = std::move(deliver)]() mutable {
                    if (newest->load() == run)
                        deliver(std::move(*result));
                });
            }
        });
    }

    // Drops whatever result is still on its way (the query was cleared, the
    // screen closed); the next start() runs as usual.
    void invalidate() { ++*m_newest; }

private:
    std::shared_ptr<std::atomic<quint64>> m_newest = std::make_shared<std::atomic<quint64>>(0);
};

inline void runInBackground(SearchExecutor& executor, QObject* receiver, std::function<std::function<void()>()> work)
{
    QPointer<QObject> target(receiver);
    executor.run([target, work = std::move(work)] {
        if (std::function<void()> then = work())
            postWhileAlive(target, std::move(then));
    });
}
