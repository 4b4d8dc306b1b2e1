#include "Platform/SplitWork.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace SplitWork {
namespace {

// One call's tasks. Whoever takes a task first runs it: the caller or any
// pool thread.
struct Batch {
    const std::function<void(size_t)>* task = nullptr;
    size_t count = 0;
    std::atomic<size_t> next{0};
    std::atomic<size_t> finished{0};
    std::mutex lock;
    std::condition_variable allDone;
    std::exception_ptr error;

    // Takes and runs one task; false when none is left to take.
    bool runOne()
    {
        const size_t i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= count)
            return false;
        try {
            (*task)(i);
        } catch (...) {
            std::lock_guard<std::mutex> g(lock);
            if (!error)
                error = std::current_exception();
        }
        if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            std::lock_guard<std::mutex> g(lock);
            allDone.notify_all();
        }
        return true;
    }
};

class Pool {
public:
    static Pool& shared()
    {
        // Never destroyed: its threads may still wait when the process ends.
        static Pool* pool = new Pool(std::max(1u, std::thread::hardware_concurrency()) - 1);
        return *pool;
    }

    size_t size() const { return m_threads; }

    void post(const std::shared_ptr<Batch>& batch)
    {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_queue.push_back(batch);
        }
        m_wake.notify_all();
    }

private:
    explicit Pool(unsigned threads)
    {
        for (unsigned i = 0; i < threads; ++i) {
            try {
                std::thread([this] { serve(); }).detach();
                ++m_threads;
            } catch (const std::system_error&) {
                break; // fewer threads; callers run the rest themselves
            }
        }
    }

    void serve()
    {
        for (;;) {
            std::shared_ptr<Batch> batch;
            {
                std::unique_lock<std::mutex> g(m_lock);
                m_wake.wait(g, [this] { return !m_queue.empty(); });
                batch = m_queue.front();
                // A batch with nothing left to take leaves the queue.
                if (batch->next.load(std::memory_order_relaxed) >= batch->count) {
                    m_queue.pop_front();
                    continue;
                }
            }
            while (batch->runOne()) {
            }
            std::lock_guard<std::mutex> g(m_lock);
            if (!m_queue.empty() && m_queue.front() == batch)
                m_queue.pop_front();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Batch>> m_queue;
    size_t m_threads = 0;
};

} // namespace

void runTasks(size_t count, const std::function<void(size_t)>& task)
{
    if (count == 0)
        return;
    auto batch = std::make_shared<Batch>();
    batch->task = &task;
    batch->count = count;
    Pool& pool = Pool::shared();
    if (count > 1 && pool.size() > 0)
        pool.post(batch);
    while (batch->runOne()) {
    }
    {
        // Tasks other threads took are still running: `task` must outlive them.
        std::unique_lock<std::mutex> g(batch->lock);
        batch->allDone.wait(g, [&] { return batch->finished.load(std::memory_order_acquire) == count; });
    }
    if (batch->error)
        std::rethrow_exception(batch->error);
}

} // namespace SplitWork
