// A helper program of ours run as a child with its standard input and output
// on pipes: started with nothing else of this process's descriptors, no
// signal blocked and default handlers; written and read with deadlines, so a
// child that hangs cannot hold its caller; ended (input closed, then SIGTERM,
// then SIGKILL) and reaped by the destructor. One thread at a time does I/O
// with a child.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QStringList>

#include <csignal>
#include <memory>
#include <sys/types.h>

class PipedChild {
public:
    // `argv` starts with the program's full path. Nothing when it cannot be
    // started.
    static std::unique_ptr<PipedChild> launch(const QStringList& argv);
    ~PipedChild();
    PipedChild(const PipedChild&) = delete;
    PipedChild& operator=(const PipedChild&) = delete;

    pid_t pid() const { return m_pid; }
    // A descriptor that poll() finds readable once the child has ended (a
    // pidfd); -1 where the kernel has none.
    int endedFd() const { return m_pidfd; }

    // All of `bytes` to its input; false when it stopped reading, on another
    // error, or when the deadline passed first.
    bool write(const char* data, size_t size, const QDeadlineTimer& deadline);
    enum class Read { done, ended, timedOut };
    // Exactly `size` bytes of its output.
    Read readExact(char* into, size_t size, const QDeadlineTimer& deadline);

    // Whether it has ended; its exit code then (or 128 + the signal that
    // ended it). It stays unreaped until destruction, so its id is never
    // reused while this object lives.
    bool hasExited(int* code = nullptr);
    void kill(int signal = SIGKILL);

private:
    PipedChild(pid_t pid, int in, int out);
    pid_t m_pid;
    int m_in;
    int m_out;
    int m_pidfd = -1;
    bool m_reaped = false;
    int m_code = 0;
};

// Writing to a child that has ended must fail with EPIPE, not end this
// process: SIGPIPE is held back on the calling thread while this lives, and a
// pending one is consumed before the thread's mask is restored.
class HeldSigpipe {
public:
    HeldSigpipe();
    ~HeldSigpipe();
    HeldSigpipe(const HeldSigpipe&) = delete;
    HeldSigpipe& operator=(const HeldSigpipe&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_old;
};
