// Where the state object's background searches run. The application uses the
// global thread pool; tests hand in a manual executor to decide when (and in
// what order) queued work finishes.
#pragma once

#include <functional>
#include <memory>

class SearchExecutor {
public:
    virtual ~SearchExecutor() = default;
    // Runs `work` away from the caller; it must not touch main-thread state.
    virtual void run(std::function<void()> work) = 0;

    // The default: QThreadPool::globalInstance().
    static std::shared_ptr<SearchExecutor> threadPool();
};
