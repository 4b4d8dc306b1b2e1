/*
 * Runs HTTP GET and POST transfers on one dedicated thread and reports their results through
 * callbacks there. start() queues a request onto that thread, where run() sends it, connects its
 * signals and, when it has a cancel flag, adds it to a list that a timer polls. The access
 * manager, the timer and the list are touched only on the network thread and so need no lock; the
 * cancel flags are atomic because other threads may set them. The destructor deletes the network
 * objects on their own thread before stopping it.
 */
#include "Model/Engines/NetworkThread.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <vector>

namespace {

// How often running transfers look at their cancel flags.
constexpr int cancelPollMs = 50;

bool succeeded(int status)
{
    return status >= 200 && status <= 299;
}

int statusOf(const QNetworkReply* reply)
{
    // Without an HTTP answer the attribute is an invalid QVariant, which toInt() turns into 0.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

struct NetworkThread::Worker {
    QThread thread;
    QObject* home = nullptr;                 // lives on `thread`
    QNetworkAccessManager* network = nullptr; // made and deleted on `thread`
    QTimer* cancelPoll = nullptr;
    std::vector<std::pair<QPointer<QNetworkReply>, CancelFlag>> watched;

    void pollCancels()
    {
        // A finished reply is deleted later, which nulls its QPointer; dropping those entries
        // first means the loop dereferences live replies only.
        std::erase_if(watched, [](const auto& w) { return w.first.isNull(); });
        for (auto& [reply, flag] : watched)
            if (flag->load() && reply->isRunning())
                reply->abort();
        if (watched.empty())
            cancelPoll->stop();
    }

    void run(Request request, Chunk onChunk, Done onDone)
    {
        // Built on the first request, because a QObject belongs to the thread that creates it and
        // this code already runs on the network thread.
        if (!network) {
            network = new QNetworkAccessManager(home);
            cancelPoll = new QTimer(home);
            cancelPoll->setInterval(cancelPollMs);
            QObject::connect(cancelPoll, &QTimer::timeout, home, [this] { pollCancels(); });
        }
        request.request.setTransferTimeout(request.timeoutMs);
        // A redirect could carry the key to another host or scheme.
        request.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                     QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = request.verb == "POST" ? network->post(request.request, request.body)
                                                      : network->get(request.request);
        if (request.cancel) {
            watched.emplace_back(reply, request.cancel);
            if (!cancelPoll->isActive())
                cancelPoll->start();
        }
        const bool streamed = request.streamed;
        const CancelFlag cancel = request.cancel;
        if (streamed)
            QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, onChunk, cancel] {
                if (cancel && cancel->load()) {
                    reply->abort();
                    return;
                }
                // Until the status is a success the bytes stay buffered in the reply, so the
                // finished handler can still put a whole error answer into the body.
                if (succeeded(statusOf(reply)) && !onChunk(reply->readAll()))
                    reply->abort();
            });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, onChunk, onDone, streamed] {
            // Deletion is deferred because this handler runs inside the reply's own signal and
            // goes on reading from it.
            reply->deleteLater();
            Reply out;
            out.status = statusOf(reply);
            // An aborted reply is already closed when it finishes, and a closed device can't be
            // read.
            const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
            if (streamed && succeeded(out.status)) {
                if (!rest.isEmpty())
                    onChunk(rest);
            } else {
                out.body = rest;
            }
            // Errors from 200 up are Qt's names for HTTP statuses; below are
            // the connection's own (refused, lost, timed out, aborted).
            const QNetworkReply::NetworkError error = reply->error();
            // A 404 comes with error 203 and stays an ordinary answer; a connection lost halfway
            // through a body has status 200 but an error below 200, so it counts as a transport
            // failure.
            if (error != QNetworkReply::NoError && (out.status == 0 || error < 200)) {
                out.transportFailed = true;
                out.errorText = reply->errorString();
            }
            onDone(out);
        });
    }
};

NetworkThread& NetworkThread::shared()
{
    static NetworkThread instance;
    return instance;
}

NetworkThread::NetworkThread()
    : m_worker(std::make_unique<Worker>())
{
    m_worker->thread.setObjectName(QStringLiteral("korvane-cloud-network"));
    m_worker->home = new QObject;
    m_worker->home->moveToThread(&m_worker->thread);
    m_worker->thread.start();
}

NetworkThread::~NetworkThread()
{
    Worker* w = m_worker.get();
    if (w->thread.isRunning()) {
        // Waits until `home` and its children, the manager and the timer, are deleted on their own
        // thread. Destroying this object from the network thread would deadlock here.
        QMetaObject::invokeMethod(
            w->home, [w] { delete w->home; w->home = nullptr; }, Qt::BlockingQueuedConnection);
        w->thread.quit();
        w->thread.wait();
    }
}

void NetworkThread::start(Request request, Chunk onChunk, Done onDone)
{
    Worker* w = m_worker.get();
    // Queued even when the caller is a handler on the network thread, so start() returns before
    // the transfer begins.
    QMetaObject::invokeMethod(
        w->home,
        [w, request = std::move(request), onChunk = std::move(onChunk), onDone = std::move(onDone)]() mutable {
            w->run(std::move(request), std::move(onChunk), std::move(onDone));
        },
        Qt::QueuedConnection);
}

bool NetworkThread::isCurrentThread() const
{
    return QThread::currentThread() == &m_worker->thread;
}
