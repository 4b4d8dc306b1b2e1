// The korvane-mcp children of the loopback bridge and the threads that talk
// to them. A child has at most one exchange at a time, run on a thread of its
// own, so every line a child writes is read by the exchange that asked for it
// and ids of different clients never meet in one conversation.
//
// Exchanges start in the order they were posted, each on the first child that
// is free. The first child serves everything while it keeps up. When an
// exchange has waited `spareAfterMs` because every child is busy (one slow
// tool call, a child that hangs), a spare child is started for it, up to
// `maxChildren` in all; so one slow exchange holds the others for a moment at
// most. A spare that then stays idle for `spareIdleMs` is ended. korvane-mcp
// keeps no state between messages, so any child can answer any request.
//
// Each exchange waits at most `exchangeTimeoutMs` for its own reply line
// (writing included); past it the child is killed and replaced, as its
// conversation is out of step.
#pragma once

#include "Model/Access/BridgeHTTP.h"

#include <QByteArray>
#include <QString>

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
    // notification); called on the exchange's thread.
    using Done = std::function<void(std::optional<QByteArray> answer)>;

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
    // reply, reads until the line that carries its id.
    void post(BridgeHTTP::Forward message, Done done);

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
    };
    struct Slot {
        std::shared_ptr<MCPChild> child;
        bool busy = false;
        Clock::time_point lastUsed;
    };

    void serve(size_t index);
    bool mayTake(size_t index, Clock::time_point now) const;
    bool anIdleChild() const;
    // When a slot without a child may start one for the oldest exchange.
    Clock::time_point spareDue() const;
    std::optional<QByteArray> exchange(size_t index, const BridgeHTTP::Forward& message);
    std::shared_ptr<MCPChild> current(size_t index);
    std::shared_ptr<MCPChild> replace(size_t index, const std::shared_ptr<MCPChild>& old, bool kill);

    const Limits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_active = false;
    bool m_quit = false;
    QString m_binary;
    std::deque<Job> m_jobs;
    Clock::time_point m_lastSpareStart; // when a spare child was last started
    std::vector<Slot> m_slots;
    std::vector<std::thread> m_threads; // last: they start once the rest is built
};
