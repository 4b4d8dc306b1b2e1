#include "Model/Access/MCPHTTPServer.h"

#include "Model/Access/BridgeHTTP.h"
#include "Model/Access/MCPChild.h"
#include "Model/Access/MCPChildPool.h"
#include "Platform/Desktop/SecretStore.h"
#include "Platform/Log.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace {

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
    // The exchange whose answer this connection waits for: a client that
    // goes away first has it cancelled, so a slow call it left stops.
    std::shared_ptr<MCPChildPool::Ticket> m_waiting;
};

// The listener of one run, on the bridge's network thread.
class Listener : public QObject {
public:
    struct Config {
        QString token;
        BridgeHTTP::Limits limits;
        int idleTimeoutMs = 30000;
        MCPChildPool* children = nullptr;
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
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (m_waiting)
            m_listener->config().children->cancel(std::exchange(m_waiting, nullptr));
        deleteLater();
    });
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
        case BridgeHTTP::ParseState::malformed:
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
    m_waiting.reset();
    m_socket->write(BridgeHTTP::responseBytes(reply));
    m_socket->disconnectFromHost(); // once the response is out
    // A peer that does not take the response is not waited for.
    m_idle.start();
}

void Connection::forward(const BridgeHTTP::Forward& message)
{
    // A notification is answered now: nothing will come back for it, so
    // nothing is waited for, however busy the children are.
    if (!message.expectsReply)
        respond(BridgeHTTP::replyTo(message, std::nullopt));
    const Listener::Config& config = m_listener->config();
    QPointer<Connection> self(this);
    QObject* net = config.netContext;
    auto ticket = config.children->post(message, [message, self, net](std::optional<QByteArray> answer, bool cancelled) {
        if (!message.expectsReply)
            return;
        const BridgeHTTP::Reply reply = BridgeHTTP::replyTo(message, answer);
        QMetaObject::invokeMethod(
            net,
            [self, reply, cancelled] {
                if (!self)
                    return;
                // A cancelled request gets no reply: the connection just ends.
                if (cancelled) {
                    self->m_waiting.reset();
                    self->m_socket->abort();
                    self->deleteLater();
                    return;
                }
                self->respond(reply);
            },
            Qt::QueuedConnection);
    });
    if (message.expectsReply)
        m_waiting = std::move(ticket);
}

} // namespace

struct MCPHTTPServer::Private {
    Options options;
    // Queued calls to the thread that made the bridge (the main thread).
    QObject mainContext;
    std::unique_ptr<QThread> netThread;
    QObject* netContext = nullptr; // lives on netThread
    std::unique_ptr<MCPChildPool> children;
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
        children = std::make_unique<MCPChildPool>(MCPChildPool::Limits{
            options.exchangeTimeoutMs, options.spareChildAfterMs, options.maxChildren, options.spareChildIdleMs});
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
    d->children.reset();
    if (d->netThread) {
        d->netThread->quit();
        d->netThread->wait();
        delete d->netContext;
    }
}

// The keyring is asked without waiting: a keyring that prompts for its
// password or never answers must not hold the caller (the window's start).
// The run goes on when the answer comes, unless a stop or a newer start came
// first.
void MCPHTTPServer::loadToken(std::function<void()> then)
{
    if (!d->token.isEmpty()) {
        then();
        return;
    }
    const std::shared_ptr<SecretStore> secrets = d->options.secrets ? d->options.secrets : SecretStore::keyring();
    secrets->lookupLater(
        tokenService, tokenAccount, &d->mainContext,
        [this, secrets, then = std::move(then)](const SecretStore::Lookup& stored) {
            if (d->token.isEmpty()) {
                if (stored.status == SecretStore::Lookup::Status::found && BridgeHTTP::isToken(stored.secret)) {
                    d->token = stored.secret;
                } else {
                    d->token = BridgeHTTP::newToken();
                    // A keyring that did not answer is not written over: it may
                    // hold the token a connector already uses.
                    if (stored.status == SecretStore::Lookup::Status::missing)
                        secrets->writeLater(tokenService, tokenAccount, d->token, &d->mainContext,
                                            [](const SecretStore::Result& written) {
                                                if (!written.ok)
                                                    Log::write(QStringLiteral("MCPHTTP: the keyring did not keep the "
                                                                              "bridge's token; it holds until Korvane quits"));
                                            });
                    else
                        Log::write(QStringLiteral("MCPHTTP: the keyring did not answer; the bridge's token holds until Korvane quits"));
                }
            }
            then();
        });
}

void MCPHTTPServer::start(const QString& serverBinary, quint16 port)
{
    stopRun();
    const QFileInfo binary(serverBinary);
    if (!binary.isFile() || !binary.isExecutable())
        return;
    const quint64 run = d->run;
    loadToken([this, run, serverBinary, port] {
        if (run == d->run)
            launch(serverBinary, port);
    });
}

void MCPHTTPServer::launch(const QString& serverBinary, quint16 port)
{
    std::shared_ptr<MCPChild> child = MCPChild::launch(serverBinary);
    if (!child)
        return;
    d->ensureThreads();
    d->children->begin(serverBinary, std::move(child));

    const quint64 run = ++d->run;
    QObject* main = &d->mainContext;
    Listener::Config config;
    config.token = d->token;
    config.limits = {d->options.maxHeadBytes, d->options.maxBodyBytes};
    config.idleTimeoutMs = d->options.idleTimeoutMs;
    config.children = d->children.get();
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
    if (d->children)
        d->children->end();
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

qint64 MCPHTTPServer::childPid() const { return d->children ? d->children->firstPid() : 0; }

std::vector<qint64> MCPHTTPServer::childPids() const
{
    return d->children ? d->children->pids() : std::vector<qint64>();
}
