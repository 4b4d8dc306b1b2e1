// One running application per user: the first launch listens on a per-user
// local socket; a later launch hands its links to it over that socket and
// exits. The socket is owner-only and lives in $XDG_RUNTIME_DIR (else the
// temporary folder, named with the user id).
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

#include <memory>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `socketPath` defaults to the per-user socket.
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultSocketPath();

    // Hands `links` to a running instance; true when one took them (this
    // process should then exit). Waits at most `timeoutMs`.
    bool forwardToRunning(const QStringList& links, int timeoutMs = 2000) const;
    // Becomes the running instance: listens and reports forwarded links.
    bool listen();

signals:
    // A later launch forwarded `link`; emitted once per link, in order.
    void linkReceived(const QString& link);

private:
    QString m_path;
    std::unique_ptr<QLocalServer> m_server;
};
