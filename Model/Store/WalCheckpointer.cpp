#include "Model/Store/WalCheckpointer.h"

#include <pthread.h>

WalCheckpointer::WalCheckpointer(std::function<void()> checkpoint)
    : m_checkpoint(std::move(checkpoint))
    , m_thread([this] { loop(); })
{
}

WalCheckpointer::~WalCheckpointer()
{
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_quit = true;
    }
    m_wake.notify_one();
    m_idle.notify_all();
    m_thread.join();
}

void WalCheckpointer::kick()
{
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_wanted = true;
    }
    m_wake.notify_one();
}

void WalCheckpointer::waitIdle()
{
    std::unique_lock<std::mutex> l(m_lock);
    m_idle.wait(l, [this] { return (!m_wanted && !m_running) || m_quit; });
}

void WalCheckpointer::loop()
{
    // Thread names hold 15 characters: a longer one is refused and the
    // thread keeps the name of the one that made it.
    pthread_setname_np(pthread_self(), "korvane.walcopy");
    std::unique_lock<std::mutex> l(m_lock);
    for (;;) {
        m_wake.wait(l, [this] { return m_wanted || m_quit; });
        if (m_quit)
            return;
        m_wanted = false;
        m_running = true;
        l.unlock();
        m_checkpoint();
        l.lock();
        m_running = false;
        if (!m_wanted)
            m_idle.notify_all();
    }
}
