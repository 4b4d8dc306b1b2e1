#include "Model/Access/MCPChildPool.h"

#include "Model/Access/MCPChild.h"
#include "Platform/MCPToolLanes.h"
#include "Platform/PlainText.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <pthread.h>
#include <utility>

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

std::shared_ptr<MCPChildPool::Ticket> MCPChildPool::post(BridgeHTTP::Forward message, Done done)
{
    auto ticket = std::make_shared<Ticket>();
    if (!message.cancels.isUndefined() && !message.cancels.isNull()) {
        // A cancellation goes to the exchange of the request it names; the
        // notification itself is answered by the bridge.
        std::shared_ptr<Ticket> named;
        {
            std::lock_guard lock(m_mutex);
            for (const Slot& slot : m_slots)
                if (slot.busy && slot.ticket && slot.id == message.cancels)
                    named = slot.ticket;
            for (const Job& job : m_jobs)
                if (!named && job.message.id == message.cancels)
                    named = job.ticket;
        }
        if (named)
            cancel(named);
        done(std::nullopt, false);
        return ticket;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_quit)
            return ticket;
        const bool slow = MCPToolLanes::isSlow(message.tool);
        m_jobs.push_back({std::move(message), std::move(done), Clock::now(), slow, ticket});
    }
    m_wake.notify_all();
    return ticket;
}

void MCPChildPool::cancel(const std::shared_ptr<Ticket>& ticket)
{
    if (!ticket)
        return;
    ticket->cancelled = true;
    // One not started is dropped; a running one sees the flag.
    std::optional<Job> dropped;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
            if (it->ticket == ticket) {
                dropped = std::move(*it);
                m_jobs.erase(it);
                break;
            }
        }
    }
    if (dropped)
        dropped->done(std::nullopt, true);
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

// The first child takes the oldest quick exchange at once, a spare that has
// a child the oldest exchange of either lane. A slot without a child starts
// one for the oldest slow exchange when no spare is idle, and for the oldest
// quick one only when no child is idle and it has waited spareAfterMs (and
// only one such slot starts in that time: the new child usually clears the
// queue by itself).
std::deque<MCPChildPool::Job>::iterator MCPChildPool::takeable(size_t index, Clock::time_point now,
                                                                Clock::time_point* retry)
{
    const bool hasChild = index == 0 || m_slots[index].child;
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if (index == 0 && it->slow)
            continue;
        if (hasChild)
            return it;
        if (anIdleChild(it->slow))
            continue;
        if (it->slow)
            return it;
        const Clock::time_point due =
            std::max(it->posted, m_lastSpareStart) + std::chrono::milliseconds(m_limits.spareAfterMs);
        if (now >= due)
            return it;
        *retry = std::min(*retry, due);
    }
    return m_jobs.end();
}

bool MCPChildPool::anIdleChild(bool slow) const
{
    for (size_t i = slow ? 1 : 0; i < m_slots.size(); ++i)
        if (m_slots[i].child && !m_slots[i].busy)
            return true;
    return false;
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
        Clock::time_point retry = Clock::time_point::max();
        if (const auto it = takeable(index, now, &retry); it != m_jobs.end()) {
            Job job = std::move(*it);
            m_jobs.erase(it);
            if (!m_slots[index].child && index > 0 && !job.slow)
                m_lastSpareStart = now;
            m_slots[index].busy = true;
            m_slots[index].ticket = job.ticket;
            m_slots[index].id = job.message.id;
            m_wake.notify_all(); // the queue and the busy children changed
            lock.unlock();
            std::optional<QByteArray> answer = exchange(index, job.message, *job.ticket);
            job.done(std::move(answer), job.ticket->cancelled.load());
            job = {};
            const timespec zero{0, 0};
            while (sigtimedwait(&pipe, nullptr, &zero) > 0) {
            }
            lock.lock();
            m_slots[index].busy = false;
            m_slots[index].ticket.reset();
            m_slots[index].id = QJsonValue();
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
        if (retry != Clock::time_point::max()) // a slot without a child, waiting to be needed
            m_wake.wait_until(lock, retry);
        else if (index > 0 && slot.child && m_jobs.empty())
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

std::optional<QByteArray> MCPChildPool::exchange(size_t index, const BridgeHTTP::Forward& message,
                                                 const Ticket& ticket)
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
    // A child that was ending when the message went in (its last thread
    // still held the pipe) ends without a word: a new child gets the message
    // once. Every tool only reads, so a request is safely served again.
    bool retried = false;
    for (;;) {
        // Read in short turns, so a cancel is seen while the child works.
        const qint64 left = deadline.remainingTime();
        const QDeadlineTimer turn(left < 0 ? 50 : std::min<qint64>(left, 50));
        switch (c->readLine(line, turn)) {
        case MCPChild::Read::timedOut:
            if (ticket.cancelled) {
                settleCancel(index, c, message);
                return std::nullopt;
            }
            if (!deadline.hasExpired())
                continue;
            replace(index, c, true);
            return std::nullopt;
        case MCPChild::Read::ended:
            if (!std::exchange(retried, true) && line.isEmpty() && !ticket.cancelled) {
                c = replace(index, c, false);
                if (c && c->write(framed, deadline))
                    continue;
                if (c)
                    replace(index, c, true);
                return std::nullopt;
            }
            replace(index, c, false);
            return std::nullopt;
        case MCPChild::Read::line:
            break;
        }
        if (!PlainText::decodeUtf8(line))
            return std::nullopt;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        const QJsonObject reply = doc.object();
        // A batch is answered with one array line, or refused whole with an
        // error of id null.
        if (message.batch ? (doc.isArray() || (doc.isObject() && reply.value(QStringLiteral("id")).isNull()))
                          : (doc.isObject() && reply.contains(QStringLiteral("id"))
                             && reply.value(QStringLiteral("id")) == message.id))
            return ticket.cancelled ? std::nullopt : std::optional<QByteArray>(line);
        // Not this request's reply (a line left over from an earlier
        // exchange): read on.
    }
}

void MCPChildPool::settleCancel(size_t index, const std::shared_ptr<MCPChild>& c, const BridgeHTTP::Forward& message)
{
    QByteArray barrier;
    {
        std::lock_guard lock(m_mutex);
        barrier = "korvane-bridge-" + QByteArray::number(++m_barriers);
    }
    const QJsonObject cancelled{
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("method"), QStringLiteral("notifications/cancelled")},
        {QStringLiteral("params"), QJsonObject{{QStringLiteral("requestId"), message.id},
                                               {QStringLiteral("reason"), QStringLiteral("cancelled by the client")}}}};
    // korvane-mcp answers the ping only after every line of the cancelled
    // call it will ever write, so what comes before the ping's answer is
    // dropped, and the child's conversation is in step again.
    const QByteArray lines = QJsonDocument(cancelled).toJson(QJsonDocument::Compact) + "\n{\"jsonrpc\":\"2.0\",\"id\":\""
        + barrier + "\",\"method\":\"ping\"}\n";
    const QDeadlineTimer deadline(5000);
    if (!c->write(lines, deadline)) {
        replace(index, c, true);
        return;
    }
    QByteArray line;
    for (;;) {
        if (c->readLine(line, deadline) != MCPChild::Read::line) {
            replace(index, c, true);
            return;
        }
        const QJsonObject reply = QJsonDocument::fromJson(line).object();
        if (reply.value(QStringLiteral("id")) == QJsonValue(QString::fromLatin1(barrier)))
            return;
    }
}
