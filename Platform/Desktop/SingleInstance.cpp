#include "Platform/Desktop/SingleInstance.h"

#include "Platform/Log.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A link longer than this is not one of ours; it also bounds what a peer can
// make us buffer.
constexpr qint64 kMaxMessage = 1 << 20;
} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_path(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath))
    , m_peerUid(::getuid())
{
}

SingleInstance::~SingleInstance()
{
    m_server.reset();
    releaseLock();
}

QString SingleInstance::defaultSocketPath()
{
    // Qt makes the runtime folder when it is missing and refuses one that is
    // not the user's own with mode 0700; the check here keeps to that whatever
    // Qt version answers. A folder anyone can write (the temporary folder)
    // would let another user listen first and receive the links.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    struct stat st {};
    if (::lstat(QFile::encodeName(runtime).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (st.st_mode & 077) != 0)
        return {};
    return runtime + QStringLiteral("/korvane.sock");
}

bool SingleInstance::peerIsUs(qintptr socketDescriptor) const
{
    ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == m_peerUid;
}

bool SingleInstance::forwardToRunning(const QStringList& links, int timeoutMs) const
{
    if (m_path.isEmpty())
        return false;
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // An instance that holds the lock but does not listen yet is starting:
    // ask again until it does or the time is up.
    for (;;) {
        socket.connectToServer(m_path);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    if (!peerIsUs(socket.socketDescriptor())) {
        Log::write(QStringLiteral("Single instance: %1 belongs to another user; nothing was forwarded").arg(m_path));
        socket.abort();
        return false;
    }
    // One link per line; a link holds no line break once percent-encoded. An
    // empty line asks the running instance to come to the front.
    QByteArray message;
    for (const QString& link : links)
        message += link.toUtf8().replace('\n', "%0A") + '\n';
    if (message.isEmpty())
        message = "\n";
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(qMax<qint64>(0, deadline.remainingTime()))))
            return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(int(qMax<qint64>(0, deadline.remainingTime())));
    return true;
}

bool SingleInstance::takeLock()
{
    const QByteArray lockPath = QFile::encodeName(m_path + QStringLiteral(".lock"));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_anotherRuns = errno == EWOULDBLOCK;
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    return true;
}

void SingleInstance::releaseLock()
{
    if (m_lockFd < 0)
        return;
    ::close(m_lockFd); // closing the last descriptor ends the lock
    m_lockFd = -1;
}

bool SingleInstance::listen()
{
    m_anotherRuns = false;
    if (m_server)
        return true;
    if (m_path.isEmpty() || !takeLock())
        return false;
    // Someone answers although we hold the lock: an instance of a version
    // without the lock runs. (Listening with access options would silently
    // replace its socket file, so ask first.)
    {
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(500)) {
            m_anotherRuns = true;
            releaseLock();
            return false;
        }
    }
    // Whatever is left at the path belongs to a crashed instance.
    QLocalServer::removeServer(m_path);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        m_server.reset();
        releaseLock();
        return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            if (!peerIsUs(peer->socketDescriptor())) {
                Log::write(QStringLiteral("Single instance: refused a connection from another user"));
                peer->abort();
                peer->deleteLater();
                continue;
            }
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
                    if (link.isEmpty())
                        emit activationRequested();
                    else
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
