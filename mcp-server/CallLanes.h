// Where korvane-mcp runs its tool calls: two lanes of threads, one for the
// tools that can take seconds (text recognition, reading a large file,
// meaning search over every stored vector) and one for the rest, so slow
// calls in flight never hold a quick one back. Each lane runs its calls in
// the order they came, as many at once as it has threads.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CallLanes {
public:
    CallLanes(int quickThreads, int slowThreads);
    // Runs what is queued, then ends the threads.
    ~CallLanes();
    CallLanes(const CallLanes&) = delete;
    CallLanes& operator=(const CallLanes&) = delete;

    void run(bool slow, std::function<void()> call);
    // Waits until every call queued so far has ended.
    void drain();

private:
    struct Lane {
        std::deque<std::function<void()>> queue;
        std::vector<std::thread> threads;
    };
    void serve(Lane& lane);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    int m_running = 0;
    bool m_quit = false;
    Lane m_quick;
    Lane m_slow;
};
