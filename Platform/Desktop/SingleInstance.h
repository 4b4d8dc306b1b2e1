// One running application per user: the first launch listens on a per-user
// local socket; a later launch hands its links to it over that socket (or,
// with no links, asks it to come to the front) and exits. The socket lives in
// the user's private runtime folder ($XDG_RUNTIME_DIR, else the temporary
// folder's runtime-<user>, owner-only either way). Who runs is decided under
// a lock file beside the socket, held for as long as the instance runs, so
// two launches at once never both become the running instance. Both ends
// talk only to a peer of the same user.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

#include <sys/types.h>

#include <memory>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `socketPath` defaults to the per-user socket.
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // <private runtime folder>/korvane.sock; empty when the user has no
    // private runtime folder.
    static QString defaultSocketPath();

    // Hands `links` to a running instance (none: it comes to the front); true
    // when one took them (this process should then exit). Waits at most
    // `timeoutMs`, also for an instance that is still starting to listen.
    bool forwardToRunning(const QStringList& links, int timeoutMs = 2000) const;
    // Becomes the running instance: takes the lock, listens and reports
    // forwarded links. False when another instance runs (or is starting), or
    // the socket cannot be made.
    bool listen();
    // After a failed listen(): whether another instance holds the lock.
    bool anotherInstanceRuns() const { return m_anotherRuns; }

    // The user id peers must have; this process's own by default (tests).
    void setPeerUserId(uid_t uid) { m_peerUid = uid; }

signals:
    // A later launch forwarded `link`; emitted once per link, in order.
    void linkReceived(const QString& link);
    // A later launch without links: the running window comes to the front.
    void activationRequested();

private:
    bool takeLock();
    void releaseLock();
    bool peerIsUs(qintptr socketDescriptor) const;

    QString m_path;
    std::unique_ptr<QLocalServer> m_server;
    int m_lockFd = -1;
    bool m_anotherRuns = false;
    uid_t m_peerUid;
};
