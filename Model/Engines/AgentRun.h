// One run of an agent command-line tool as a child process: the prompt goes
// to its standard input while its output is read, so a large prompt never
// stalls a tool that talks before it listens; the growing answer is handed
// out as it arrives; a time limit and cancellation stop it, first politely
// (SIGTERM) and, after a grace period, for good (SIGKILL). The call blocks
// its thread until the tool has gone: run it on a background thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace AgentRun {

// Links a run to whoever may cancel it, from any thread. A box cancelled
// before its run starts stops the tool as soon as it is started.
class ProcessBox {
public:
    ProcessBox();
    ~ProcessBox();
    ProcessBox(const ProcessBox&) = delete;
    ProcessBox& operator=(const ProcessBox&) = delete;

    void cancel();
    bool cancelled() const;
    // Readable whenever the box has been cancelled; the run waits on it.
    int wakeFd() const { return m_wake[0]; }

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
    int m_wake[2] = {-1, -1};
};

struct Request {
    QString executable;
    QStringList arguments;
    QByteArray input;
    double timeoutSeconds = 420;
    std::chrono::milliseconds grace{2000};  // SIGTERM to SIGKILL
    QString workingFolder;
    QByteArray pathVariable;  // the child's PATH
};

struct Reply {
    bool ok = false;
    QString text;  // the trimmed answer, or the message to show

    bool operator==(const Reply&) const = default;
};

// `onOutput` gets the whole output so far, whenever it is complete UTF-8,
// on the calling thread.
Reply run(const Request& request, const std::function<void(const QString&)>& onOutput,
          const std::shared_ptr<ProcessBox>& box);

// The folder agent runs start in: "korvane-agent" in $XDG_RUNTIME_DIR, else
// in Korvane's cache folder; created owner-only. An existing entry there that
// is not a real folder of this user's, closed to everyone else, is refused
// (`error` says so) rather than used. Empty on failure.
QString workingFolder(QString* error);

// The search folders, then the inherited PATH without its empty or relative
// entries (which would name the working folder).
QByteArray childPath(const QStringList& searchFolders, const QByteArray& inheritedPath);

} // namespace AgentRun
