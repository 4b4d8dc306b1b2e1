#include "Platform/PipedChild.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace {

constexpr int kGraceMs = 500;

int remainingMs(const QDeadlineTimer& deadline)
{
    if (deadline.isForever())
        return -1;
    return int(std::max<qint64>(0, deadline.remainingTime()));
}

int codeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Waits until the process ends or `ms` pass; true when it was reaped.
bool reapWithin(pid_t pid, int ms, int* code)
{
    QDeadlineTimer until(ms);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            *code = codeOf(status);
            return true;
        }
        if (r < 0 && errno != EINTR)
            return true;
        if (until.hasExpired())
            return false;
        ::usleep(2000);
    }
}

// Waits for `fd` to be ready for `events` until the deadline; false when it
// passed first.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, remainingMs(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0;
    }
}

} // namespace

std::unique_ptr<PipedChild> PipedChild::launch(const QStringList& argv)
{
    if (argv.isEmpty())
        return nullptr;
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return nullptr;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Nothing else of this process (sockets, databases) reaches the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<QByteArray> args;
    for (const QString& a : argv)
        args.push_back(QFile::encodeName(a));
    std::vector<char*> pointers;
    for (QByteArray& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, pointers.front(), &actions, &attr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return nullptr;
    }
    // Writes and reads wait in poll(), never in write() or read().
    ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
    ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<PipedChild>(new PipedChild(pid, in[1], out[0]));
}

PipedChild::PipedChild(pid_t pid, int in, int out)
    : m_pid(pid)
    , m_in(in)
    , m_out(out)
    , m_pidfd(int(::syscall(SYS_pidfd_open, pid, 0)))
{
}

PipedChild::~PipedChild()
{
    ::close(m_in);
    if (!m_reaped && !reapWithin(m_pid, kGraceMs, &m_code)) {
        ::kill(m_pid, SIGTERM);
        if (!reapWithin(m_pid, kGraceMs, &m_code)) {
            ::kill(m_pid, SIGKILL);
            reapWithin(m_pid, 5000, &m_code);
        }
    }
    ::close(m_out);
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

bool PipedChild::write(const char* data, size_t size, const QDeadlineTimer& deadline)
{
    while (size > 0) {
        const ssize_t n = ::write(m_in, data, size);
        if (n > 0) {
            data += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(m_in, POLLOUT, deadline))
                return false;
            continue;
        }
        return false; // EPIPE: it no longer reads
    }
    return true;
}

PipedChild::Read PipedChild::readExact(char* into, size_t size, const QDeadlineTimer& deadline)
{
    while (size > 0) {
        const ssize_t n = ::read(m_out, into, size);
        if (n > 0) {
            into += n;
            size -= size_t(n);
            continue;
        }
        if (n == 0)
            return Read::ended;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Read::ended;
        if (!waitFor(m_out, POLLIN, deadline))
            return Read::timedOut;
    }
    return Read::done;
}

bool PipedChild::hasExited(int* code)
{
    if (!m_reaped) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_reaped = true;
            m_code = codeOf(status);
        }
    }
    if (m_reaped && code)
        *code = m_code;
    return m_reaped;
}

void PipedChild::kill(int signal)
{
    if (!m_reaped)
        ::kill(m_pid, signal);
}

HeldSigpipe::HeldSigpipe()
{
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
}

HeldSigpipe::~HeldSigpipe()
{
    const timespec zero{0, 0};
    while (sigtimedwait(&m_pipe, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
}
