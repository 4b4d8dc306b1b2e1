// One korvane-mcp child process of the loopback bridge: started with no
// arguments, this process's environment and working folder, standard input
// and output on pipes and standard error inherited. Reads and writes wait at
// most until a deadline, so a child that hangs cannot hold its caller.
//
// One thread at a time does I/O with a child (the bridge's exchange thread);
// terminate() and hasExited() may be called from any thread.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <memory>
#include <sys/types.h>

class MCPChild {
public:
    // Starts `executable`; nothing when it cannot be started.
    static std::shared_ptr<MCPChild> launch(const QString& executable);
    // Closes its input (korvane-mcp then ends), asks it to stop if it has
    // not, kills it after a short grace and reaps it.
    ~MCPChild();
    MCPChild(const MCPChild&) = delete;
    MCPChild& operator=(const MCPChild&) = delete;

    pid_t pid() const { return m_pid; }

    // Writes all of `bytes` to its input; false when it stopped reading (it
    // ended), on another error, or when the deadline passed first.
    bool write(const QByteArray& bytes, const QDeadlineTimer& deadline);

    enum class Read { line, ended, timedOut };
    // The next line of its output, without the line feed. `ended` when its
    // output closed first (a last line without a line feed is still given
    // as a line).
    Read readLine(QByteArray& line, const QDeadlineTimer& deadline);

    // Whether the process has ended (it stays unreaped until destruction, so
    // its id is never reused while this object lives).
    bool hasExited() const;
    // Sends it `signal` (SIGTERM, SIGKILL) now.
    void terminate(int signal);

private:
    MCPChild(pid_t pid, int in, int out);

    pid_t m_pid;
    int m_in;
    int m_out;
    QByteArray m_pending; // read but not yet returned
    qsizetype m_scanned = 0; // bytes of m_pending known to hold no line feed
    bool m_outEnded = false;
};
