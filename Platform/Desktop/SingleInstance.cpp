#include "Platform/Desktop/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QPointer>

#include <unistd.h>

namespace {
// A link longer than this is not one of ours; it also bounds what a peer can
// make us buffer.
constexpr qint64 kMaxMessage = 1 << 20;
} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_path(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime + QStringLiteral("/korvane.sock");
    return QDir::tempPath() + QStringLiteral("/korvane-%1.sock").arg(::getuid());
}

bool SingleInstance::forwardToRunning(const QStringList& links, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // One link per line; a link holds no line break once percent-encoded.
    QByteArray message;
    for (const QString& link : links)
        message += link.toUtf8().replace('\n', "%0A") + '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen()
{
    // Someone answers: an instance runs. (Listening with access options
    // would silently replace its socket file, so ask first.)
    {
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(500))
            return false;
    }
    // Whatever is left at the path belongs to a crashed instance.
    QLocalServer::removeServer(m_path);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        m_server.reset();
        return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QPointer<QLocalSocket> p(peer);
            auto drain = [this, p, buffer] {
                if (!p)
                    return;
                *buffer += p->readAll();
                if (buffer->size() > kMaxMessage) {
                    p->abort();
                    return;
                }
                qsizetype nl;
                while ((nl = buffer->indexOf('\n')) >= 0) {
                    const QString link = QString::fromUtf8(buffer->left(nl));
                    buffer->remove(0, nl + 1);
                    if (!link.isEmpty())
                        emit linkReceived(link);
                }
            };
            connect(peer, &QLocalSocket::readyRead, this, drain);
            connect(peer, &QLocalSocket::disconnected, peer, [p, drain] {
                drain();
                if (p)
                    p->deleteLater();
            });
        }
    });
    return true;
}
