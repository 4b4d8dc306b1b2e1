#include "Model/Access/MCPChildPool.h"

#include "Model/Access/MCPChild.h"
#include "Platform/PlainText.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <pthread.h>

MCPChildPool::MCPChildPool(Limits limits)
    : m_limits(limits)
{
    const size_t count = size_t(std::max(1, m_limits.maxChildren));
    m_slots.resize(count);
    m_threads.reserve(count);
    for (size_t i = 0; i < count; ++i)
        m_threads.emplace_back([this, i] { serve(i); });
}

MCPChildPool::~MCPChildPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void MCPChildPool::begin(const QString& binary, std::shared_ptr<MCPChild> first)
{
    std::lock_guard lock(m_mutex);
    m_active = true;
    m_binary = binary;
    m_slots[0].child = std::move(first);
}

void MCPChildPool::end()
{
    std::vector<std::shared_ptr<MCPChild>> gone;
    std::deque<Job> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_active = false;
        dropped.swap(m_jobs);
        for (Slot& slot : m_slots) {
            if (!slot.child)
                continue;
            // An exchange still talking to it ends once it is gone; an idle one
            // ends when its input closes (on release).
            if (slot.busy)
                slot.child->terminate(SIGTERM);
            gone.push_back(std::move(slot.child));
        }
    }
    m_wake.notify_all();
}

void MCPChildPool::post(BridgeHTTP::Forward message, Done done)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_quit)
            return;
        m_jobs.push_back({std::move(message), std::move(done), Clock::now()});
    }
    m_wake.notify_all();
}

qint64 MCPChildPool::firstPid() const
{
    std::lock_guard lock(m_mutex);
    return m_slots[0].child ? qint64(m_slots[0].child->pid()) : 0;
}

std::vector<qint64> MCPChildPool::pids() const
{
    std::lock_guard lock(m_mutex);
    std::vector<qint64> out;
    for (const Slot& slot : m_slots)
        if (slot.child)
            out.push_back(qint64(slot.child->pid()));
    return out;
}

// The first child, and a spare that has a child, take the oldest exchange at
// once. A slot without a child starts one only while every child is busy and
// the oldest exchange has waited long enough, and only one such slot starts
// in that time: the new child usually clears the queue by itself.
bool MCPChildPool::mayTake(size_t index, Clock::time_point now) const
{
    if (index == 0 || m_slots[index].child)
        return true;
    return !anIdleChild() && now >= spareDue();
}

bool MCPChildPool::anIdleChild() const
{
    for (const Slot& slot : m_slots)
        if (slot.child && !slot.busy)
            return true;
    return false;
}

MCPChildPool::Clock::time_point MCPChildPool::spareDue() const
{
    return std::max(m_jobs.front().posted, m_lastSpareStart) + std::chrono::milliseconds(m_limits.spareAfterMs);
}

void MCPChildPool::serve(size_t index)
{
    // Writing to a child that has ended must fail with EPIPE, not end the
    // application: SIGPIPE stays blocked on this thread and a pending one is
    // consumed after each exchange.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    const auto spareIdle = std::chrono::milliseconds(m_limits.spareIdleMs);
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_quit)
            return;
        const Clock::time_point now = Clock::now();
        if (!m_jobs.empty() && mayTake(index, now)) {
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            if (!m_slots[index].child && index > 0)
                m_lastSpareStart = now;
            m_slots[index].busy = true;
            m_wake.notify_all(); // the queue and the busy children changed
            lock.unlock();
            job.done(exchange(index, job.message));
            job = {};
            const timespec zero{0, 0};
            while (sigtimedwait(&pipe, nullptr, &zero) > 0) {
            }
            lock.lock();
            m_slots[index].busy = false;
            m_slots[index].lastUsed = Clock::now();
            m_wake.notify_all();
            continue;
        }
        Slot& slot = m_slots[index];
        if (index > 0 && slot.child && m_jobs.empty() && now - slot.lastUsed >= spareIdle) {
            std::shared_ptr<MCPChild> spare = std::move(slot.child);
            lock.unlock();
            spare.reset(); // its input closes and it ends
            lock.lock();
            continue;
        }
        if (!m_jobs.empty() && anIdleChild()) // a slot without a child, not needed now
            m_wake.wait(lock);
        else if (!m_jobs.empty()) // a slot without a child, waiting to be needed
            m_wake.wait_until(lock, spareDue());
        else if (index > 0 && slot.child)
            m_wake.wait_until(lock, slot.lastUsed + spareIdle);
        else
            m_wake.wait(lock);
    }
}

std::shared_ptr<MCPChild> MCPChildPool::current(size_t index)
{
    std::lock_guard lock(m_mutex);
    if (!m_active)
        return nullptr;
    Slot& slot = m_slots[index];
    if (!slot.child || slot.child->hasExited())
        slot.child = MCPChild::launch(m_binary);
    return slot.child;
}

// A new child in place of `old` (killed first when `kill`): after a reply
// that never came, the old one's conversation is out of step.
std::shared_ptr<MCPChild> MCPChildPool::replace(size_t index, const std::shared_ptr<MCPChild>& old, bool kill)
{
    if (kill)
        old->terminate(SIGKILL);
    std::lock_guard lock(m_mutex);
    if (!m_active)
        return nullptr;
    Slot& slot = m_slots[index];
    if (slot.child == old)
        slot.child = MCPChild::launch(m_binary);
    return slot.child;
}

std::optional<QByteArray> MCPChildPool::exchange(size_t index, const BridgeHTTP::Forward& message)
{
    std::shared_ptr<MCPChild> c = current(index);
    if (!c)
        return std::nullopt;
    const QDeadlineTimer deadline(m_limits.exchangeTimeoutMs);
    const QByteArray framed = message.line + '\n';
    if (!c->write(framed, deadline)) {
        if (deadline.hasExpired()) { // it stopped reading: hung
            replace(index, c, true);
            return std::nullopt;
        }
        // It ended before it read the message; a new child gets it.
        c = replace(index, c, false);
        if (!c)
            return std::nullopt;
        if (!c->write(framed, deadline)) {
            replace(index, c, true);
            return std::nullopt;
        }
    }
    if (!message.expectsReply)
        return std::nullopt;
    QByteArray line;
    for (;;) {
        switch (c->readLine(line, deadline)) {
        case MCPChild::Read::timedOut:
            replace(index, c, true);
            return std::nullopt;
        case MCPChild::Read::ended:
            replace(index, c, false);
            return std::nullopt;
        case MCPChild::Read::line:
            break;
        }
        if (!PlainText::decodeUtf8(line))
            return std::nullopt;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        const QJsonObject reply = doc.object();
        if (doc.isObject() && reply.contains(QStringLiteral("id")) && reply.value(QStringLiteral("id")) == message.id)
            return line;
        // Not this request's reply (a line left over from an earlier
        // exchange): read on.
    }
}
