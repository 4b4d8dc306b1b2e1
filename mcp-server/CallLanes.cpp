#include "mcp-server/CallLanes.h"

CallLanes::CallLanes(int quickThreads, int slowThreads)
{
    for (int i = 0; i < quickThreads; ++i)
        m_quick.threads.emplace_back([this] { serve(m_quick); });
    for (int i = 0; i < slowThreads; ++i)
        m_slow.threads.emplace_back([this] { serve(m_slow); });
}

CallLanes::~CallLanes()
{
    drain();
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (Lane* lane : {&m_quick, &m_slow}) {
        for (std::thread& t : lane->threads)
            t.join();
    }
}

void CallLanes::run(bool slow, std::function<void()> call)
{
    {
        std::lock_guard lock(m_mutex);
        (slow ? m_slow : m_quick).queue.push_back(std::move(call));
    }
    m_wake.notify_all();
}

void CallLanes::drain()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_running == 0 && m_quick.queue.empty() && m_slow.queue.empty(); });
}

void CallLanes::serve(Lane& lane)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_quit || !lane.queue.empty(); });
        if (lane.queue.empty())
            return; // quitting
        std::function<void()> call = std::move(lane.queue.front());
        lane.queue.pop_front();
        ++m_running;
        lock.unlock();
        call();
        call = nullptr;
        lock.lock();
        --m_running;
        m_idle.notify_all();
    }
}
