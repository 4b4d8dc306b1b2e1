// The korvane-mcp children of the loopback bridge and the threads that talk
// to them. A child has at most one exchange at a time, run on a thread of its
// own, so every line a child writes is read by the exchange that asked for it
// and ids of different clients never meet in one conversation.
//
// Exchanges start in the order they were posted, each on the first child that
// may take it and is free. Two lanes: the first child takes only quick
// exchanges, never a slow tool call (MCPToolLanes), so however many slow
// calls are in flight a quick one finds it; slow calls go to the spares,
// which are started for them at once, up to `maxChildren` in all. A quick
// exchange that has waited `spareAfterMs` because every child that may take
// it is busy gets a spare too. A spare that then stays idle for
// `spareIdleMs` is ended. korvane-mcp keeps no state between messages (the
// bridge names each request's revision), so any child can answer any
// request.
//
// Each exchange waits at most `exchangeTimeoutMs` for its own reply line
// (writing included); past it the child is killed and replaced, as its
// conversation is out of step. An exchange can be cancelled (its client
// sent notifications/cancelled, or went away): a queued one is dropped, a
// running one has the cancellation written to its child, then a ping whose
// answer marks the end of anything the child still sent for it.
#pragma once

#include "Model/Access/BridgeHTTP.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class MCPChild;

class MCPChildPool {
public:
    struct Limits {
        int exchangeTimeoutMs = 60 * 1000;
        int spareAfterMs = 2000;
        int maxChildren = 4;
        int spareIdleMs = 30 * 1000;
    };
    // Receives korvane-mcp's reply line (nothing when none came, or for a
    // notification), and whether the exchange was cancelled; called on the
    // exchange's thread (or the canceller's, for one not started).
    using Done = std::function<void(std::optional<QByteArray> answer, bool cancelled)>;
    // An exchange once posted, to cancel it by.
    struct Ticket {
        std::atomic<bool> cancelled{false};
    };

    explicit MCPChildPool(Limits limits);
    // Drops the exchanges not started and waits for the running ones (they
    // end soon once end() has told their children to stop).
    ~MCPChildPool();
    MCPChildPool(const MCPChildPool&) = delete;
    MCPChildPool& operator=(const MCPChildPool&) = delete;

    // A run starts with `first` as its first child; children that end are
    // replaced with new ones of `binary` while the run lasts.
    void begin(const QString& binary, std::shared_ptr<MCPChild> first);
    // The run ends: exchanges not started are dropped, every child is let go
    // (a busy one is told to stop) and no new one starts until begin().
    void end();

    // Queues an exchange: writes `message` to a child and, when it expects a
    // reply, reads until the line that carries its id. A notifications/cancelled
    // is not queued: it cancels the exchange of the request it names.
    std::shared_ptr<Ticket> post(BridgeHTTP::Forward message, Done done);
    // Cancels the exchange (its client has gone).
    void cancel(const std::shared_ptr<Ticket>& ticket);

    // The first child's process id; 0 when there is none.
    qint64 firstPid() const;
    // The process ids of every child there is now, the first one first.
    std::vector<qint64> pids() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        BridgeHTTP::Forward message;
        Done done;
        Clock::time_point posted;
        bool slow = false;
        std::shared_ptr<Ticket> ticket;
    };
    struct Slot {
        std::shared_ptr<MCPChild> child;
        bool busy = false;
        Clock::time_point lastUsed;
        std::shared_ptr<Ticket> ticket; // of the running exchange
        QJsonValue id;                  // of the running exchange's request
    };

    void serve(size_t index);
    // The first queued exchange the slot may take now (m_jobs.end() when none),
    // and when a slot without a child should look again.
    std::deque<Job>::iterator takeable(size_t index, Clock::time_point now, Clock::time_point* retry);
    bool anIdleChild(bool slow) const;
    std::optional<QByteArray> exchange(size_t index, const BridgeHTTP::Forward& message, const Ticket& ticket);
    // After a cancel: tells the child, then reads past what it still sent.
    void settleCancel(size_t index, const std::shared_ptr<MCPChild>& child, const BridgeHTTP::Forward& message);
    std::shared_ptr<MCPChild> current(size_t index);
    std::shared_ptr<MCPChild> replace(size_t index, const std::shared_ptr<MCPChild>& old, bool kill);

    const Limits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_active = false;
    bool m_quit = false;
    QString m_binary;
    std::deque<Job> m_jobs;
    Clock::time_point m_lastSpareStart; // when a spare child was last started for a quick exchange
    quint64 m_barriers = 0;             // ids of the pings after cancels
    std::vector<Slot> m_slots;
    std::vector<std::thread> m_threads; // last: they start once the rest is built
};
