// The cloud engine's HTTP traffic runs on one thread of its own that owns the
// QNetworkAccessManager: background tasks may wait for an answer and the UI
// thread never does, since no caller's event loop carries a transfer.
//
// Handlers run on the network thread; callers hop to their own thread.
#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class NetworkThread {
public:
    // Setting it aborts the transfer (checked while the transfer runs).
    using CancelFlag = std::shared_ptr<std::atomic_bool>;

    struct Request {
        QNetworkRequest request;
        QByteArray verb = "GET"; // "GET" or "POST"
        QByteArray body;
        int timeoutMs = 30000;   // longest silence before the transfer is dropped
        // A successful reply's body goes to `onChunk` as it arrives instead of
        // into `Reply::body`; a failed one is still collected whole.
        bool streamed = false;
        CancelFlag cancel;
    };
    struct Reply {
        int status = 0;           // the HTTP status; 0 when no HTTP answer came
        QByteArray body;
        bool transportFailed = false;
        QString errorText;        // the network layer's words when transportFailed
    };
    // False stops the transfer (the answer is complete).
    using Chunk = std::function<bool(const QByteArray&)>;
    using Done = std::function<void(const Reply&)>;

    static NetworkThread& shared();

    NetworkThread();
    ~NetworkThread();
    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

    // Starts the transfer; `onChunk` (streamed only) and then `onDone`
    // exactly once, both on the network thread.
    void start(Request request, Chunk onChunk, Done onDone);

    // A blocking wait here would never end.
    bool isCurrentThread() const;

private:
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};
