#include "Model/Access/MCPHTTPServer.h"

#include "Model/Access/BridgeHTTP.h"
#include "Model/Access/MCPChild.h"
#include "Platform/Desktop/SecretStore.h"
#include "Platform/Log.h"
#include "Platform/PlainText.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Jobs run one after another on a thread of their own: the exchanges with
// the child, so they never overlap and keep the order of the requests.
class SerialQueue {
public:
    SerialQueue()
        : m_thread([this] { run(); })
    {
    }
    // Drops the jobs not started and waits for the running one.
    ~SerialQueue()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
            m_jobs.clear();
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_quit)
                return;
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        // Writing to a child that has ended must fail with EPIPE, not end the
        // application: SIGPIPE stays blocked on this thread and a pending one
        // is consumed after each job.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
                if (m_quit)
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
            const timespec zero{0, 0};
            while (sigtimedwait(&pipe, nullptr, &zero) > 0) {
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_quit = false;
    std::thread m_thread; // last: starts once the rest is built
};

// What the main thread, the listener and the exchanges share: the child of
// the current run.
struct Core {
    std::mutex mutex;
    bool active = false; // a run is on: a child that ended may be replaced
    QString binary;
    std::shared_ptr<MCPChild> child;
    int exchangeTimeoutMs = 60000;

    // The child to talk to; one that has ended is replaced first.
    std::shared_ptr<MCPChild> current()
    {
        std::lock_guard lock(mutex);
        if (!active)
            return nullptr;
        if (!child || child->hasExited())
            child = MCPChild::launch(binary);
        return child;
    }

    // A new child in place of `old` (killed first when `kill`): after a
    // reply that never came, the old one's conversation is out of step.
    std::shared_ptr<MCPChild> replace(const std::shared_ptr<MCPChild>& old, bool kill)
    {
        if (kill)
            old->terminate(SIGKILL);
        std::lock_guard lock(mutex);
        if (!active)
            return nullptr;
        if (child == old)
            child = MCPChild::launch(binary);
        return child;
    }

    // Writes the message and, for a request, waits for the reply line that
    // carries its id. Runs on the exchange thread.
    std::optional<QByteArray> exchange(const BridgeHTTP::Forward& message)
    {
        std::shared_ptr<MCPChild> c = current();
        if (!c)
            return std::nullopt;
        const QDeadlineTimer deadline(exchangeTimeoutMs);
        const QByteArray framed = message.line + '\n';
        if (!c->write(framed, deadline)) {
            if (deadline.hasExpired()) { // it stopped reading: hung
                replace(c, true);
                return std::nullopt;
            }
            // It ended before it read the message; a new child gets it.
            c = replace(c, false);
            if (!c)
                return std::nullopt;
            if (!c->write(framed, deadline)) {
                replace(c, true);
                return std::nullopt;
            }
        }
        if (!message.expectsReply)
            return std::nullopt;
        QByteArray line;
        for (;;) {
            switch (c->readLine(line, deadline)) {
            case MCPChild::Read::timedOut:
                replace(c, true);
                return std::nullopt;
            case MCPChild::Read::ended:
                replace(c, false);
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
};

class Listener;

// One accepted connection: reads one request, answers it, closes.
class Connection : public QObject {
public:
    Connection(QTcpSocket* socket, Listener* listener);

private:
    void onData();
    void respond(const BridgeHTTP::Reply& reply);
    void forward(const BridgeHTTP::Forward& message);

    Listener* m_listener;
    QTcpSocket* m_socket;
    QTimer m_idle;
    QByteArray m_buffer;
    bool m_handled = false;
};

// The listener of one run, on the bridge's network thread.
class Listener : public QObject {
public:
    struct Config {
        QString token;
        BridgeHTTP::Limits limits;
        int idleTimeoutMs = 30000;
        std::weak_ptr<Core> core;
        SerialQueue* exchanges = nullptr;
        QObject* netContext = nullptr;
        // Told, from this thread, that accepting failed after the start.
        std::function<void()> onFailure;
    };

    explicit Listener(Config config)
        : m_config(std::move(config))
        , m_server(this)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        QObject::connect(&m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
            Log::write(QStringLiteral("MCPHTTP: listener error ") + m_server.errorString());
            if (m_config.onFailure)
                m_config.onFailure();
        });
    }

    bool listen(quint16 port) { return m_server.listen(QHostAddress(QHostAddress::LocalHost), port); }
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }
    const Config& config() const { return m_config; }

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // The listener is bound to 127.0.0.1; a peer from elsewhere is
            // refused all the same.
            if (!socket->peerAddress().isLoopback()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            new Connection(socket, this);
        }
    }

    Config m_config;
    QTcpServer m_server;
};

Connection::Connection(QTcpSocket* socket, Listener* listener)
    : QObject(listener)
    , m_listener(listener)
    , m_socket(socket)
{
    socket->setParent(this);
    // Qt reads no more than this ahead of us, so a sender cannot fill memory
    // faster than the size checks look at what came.
    socket->setReadBufferSize(65536);
    m_idle.setSingleShot(true);
    m_idle.setInterval(listener->config().idleTimeoutMs);
    QObject::connect(&m_idle, &QTimer::timeout, this, [this] {
        m_socket->abort();
        deleteLater();
    });
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this] { onData(); });
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this] { deleteLater(); });
    m_idle.start();
    if (socket->bytesAvailable() > 0)
        onData();
}

void Connection::onData()
{
    // One request per connection: what follows it is not read.
    if (m_handled)
        return;
    const Listener::Config& config = m_listener->config();
    while (m_socket->bytesAvailable() > 0) {
        m_buffer += m_socket->read(65536);
        const BridgeHTTP::Parsed parsed = BridgeHTTP::parse(m_buffer, config.limits);
        switch (parsed.state) {
        case BridgeHTTP::ParseState::incomplete:
            continue;
        case BridgeHTTP::ParseState::headTooLarge:
        case BridgeHTTP::ParseState::bodyTooLarge:
            respond(BridgeHTTP::tooLarge(parsed.state));
            return;
        case BridgeHTTP::ParseState::complete:
            break;
        }
        m_handled = true;
        m_idle.stop();
        m_buffer.clear();
        const auto handled = BridgeHTTP::handle(parsed.request, config.token);
        if (const auto* reply = std::get_if<BridgeHTTP::Reply>(&handled))
            respond(*reply);
        else
            forward(std::get<BridgeHTTP::Forward>(handled));
        return;
    }
    m_idle.start();
}

void Connection::respond(const BridgeHTTP::Reply& reply)
{
    m_handled = true;
    m_socket->write(BridgeHTTP::responseBytes(reply));
    m_socket->disconnectFromHost(); // once the response is out
    // A peer that does not take the response is not waited for.
    m_idle.start();
}

void Connection::forward(const BridgeHTTP::Forward& message)
{
    const Listener::Config& config = m_listener->config();
    QPointer<Connection> self(this);
    QObject* net = config.netContext;
    config.exchanges->post([core = config.core, message, self, net] {
        std::optional<QByteArray> answer;
        if (const std::shared_ptr<Core> c = core.lock())
            answer = c->exchange(message);
        const BridgeHTTP::Reply reply = BridgeHTTP::replyTo(message, answer);
        QMetaObject::invokeMethod(
            net,
            [self, reply] {
                if (self)
                    self->respond(reply);
            },
            Qt::QueuedConnection);
    });
}

} // namespace

struct MCPHTTPServer::Private {
    Options options;
    // Queued calls to the thread that made the bridge (the main thread).
    QObject mainContext;
    std::shared_ptr<Core> core = std::make_shared<Core>();
    std::unique_ptr<QThread> netThread;
    QObject* netContext = nullptr; // lives on netThread
    std::unique_ptr<SerialQueue> exchanges;
    Listener* listener = nullptr;  // lives on netThread
    quint64 run = 0;               // the number of the current start
    bool running = false;
    quint16 port = 0;
    QString token;

    void ensureThreads()
    {
        if (netThread)
            return;
        netThread = std::make_unique<QThread>();
        netThread->setObjectName(QStringLiteral("korvane.mcp.http"));
        netThread->start();
        netContext = new QObject;
        netContext->moveToThread(netThread.get());
        exchanges = std::make_unique<SerialQueue>();
    }
};

MCPHTTPServer::MCPHTTPServer()
    : MCPHTTPServer(Options())
{
}

MCPHTTPServer::MCPHTTPServer(Options options)
    : d(std::make_unique<Private>())
{
    d->options = std::move(options);
}

MCPHTTPServer::~MCPHTTPServer()
{
    stopRun();
    // A running exchange ends soon: its child was told to stop.
    d->exchanges.reset();
    if (d->netThread) {
        d->netThread->quit();
        d->netThread->wait();
        delete d->netContext;
    }
}

void MCPHTTPServer::loadToken()
{
    if (!d->token.isEmpty())
        return;
    const std::shared_ptr<SecretStore> secrets = d->options.secrets ? d->options.secrets : SecretStore::keyring();
    if (const std::optional<QString> stored = secrets->read(tokenService, tokenAccount);
        stored && BridgeHTTP::isToken(*stored)) {
        d->token = *stored;
        return;
    }
    d->token = BridgeHTTP::newToken();
    if (!secrets->write(tokenService, tokenAccount, d->token).ok)
        Log::write(QStringLiteral("MCPHTTP: the keyring did not keep the bridge's token; it holds until Korvane quits"));
}

void MCPHTTPServer::start(const QString& serverBinary, quint16 port)
{
    stopRun();
    const QFileInfo binary(serverBinary);
    if (!binary.isFile() || !binary.isExecutable())
        return;
    loadToken();
    std::shared_ptr<MCPChild> child = MCPChild::launch(serverBinary);
    if (!child)
        return;
    {
        std::lock_guard lock(d->core->mutex);
        d->core->active = true;
        d->core->binary = serverBinary;
        d->core->child = std::move(child);
        d->core->exchangeTimeoutMs = d->options.exchangeTimeoutMs;
    }
    d->ensureThreads();

    const quint64 run = ++d->run;
    QObject* main = &d->mainContext;
    Listener::Config config;
    config.token = d->token;
    config.limits = {d->options.maxHeadBytes, d->options.maxBodyBytes};
    config.idleTimeoutMs = d->options.idleTimeoutMs;
    config.core = d->core;
    config.exchanges = d->exchanges.get();
    config.netContext = d->netContext;
    // A listener that stops accepting leaves the child until the next stop
    // or start, as a listener that never became ready does not.
    config.onFailure = [this, main, run] {
        QMetaObject::invokeMethod(
            main,
            [this, run] {
                if (run != d->run || !d->running)
                    return;
                d->running = false;
                if (onStatus)
                    onStatus(false);
            },
            Qt::QueuedConnection);
    };
    auto* listener = new Listener(std::move(config));
    listener->moveToThread(d->netThread.get());
    d->listener = listener;
    QMetaObject::invokeMethod(
        listener,
        [this, listener, port, main, run] {
            const bool ok = listener->listen(port);
            const quint16 bound = listener->port();
            const QString error = listener->errorString();
            QMetaObject::invokeMethod(
                main,
                [this, run, ok, bound, error] {
                    if (run != d->run)
                        return;
                    if (!ok) {
                        Log::write(QStringLiteral("MCPHTTP: listener error ") + error);
                        stop();
                        return;
                    }
                    d->port = bound;
                    d->running = true;
                    if (onStatus)
                        onStatus(true);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void MCPHTTPServer::stop() { stopRun(); }

void MCPHTTPServer::stopRun()
{
    ++d->run; // what the old run still reports is dropped
    if (Listener* listener = std::exchange(d->listener, nullptr)) {
        // Closed before this returns, so a new start can take the same port.
        QMetaObject::invokeMethod(d->netContext, [listener] { delete listener; }, Qt::BlockingQueuedConnection);
    }
    std::shared_ptr<MCPChild> child;
    {
        std::lock_guard lock(d->core->mutex);
        d->core->active = false;
        child = std::move(d->core->child);
    }
    // An exchange still talking to it ends once it is gone; otherwise closing
    // its input (on release) ends it.
    if (child && child.use_count() > 1)
        child->terminate(SIGTERM);
    child.reset();
    if (d->running) {
        d->running = false;
        QMetaObject::invokeMethod(
            &d->mainContext,
            [this] {
                if (onStatus)
                    onStatus(false);
            },
            Qt::QueuedConnection);
    }
}

quint16 MCPHTTPServer::port() const { return d->port; }

QString MCPHTTPServer::token() const { return d->token; }

bool MCPHTTPServer::running() const { return d->running; }

qint64 MCPHTTPServer::childPid() const
{
    std::lock_guard lock(d->core->mutex);
    return d->core->child ? qint64(d->core->child->pid()) : 0;
}
