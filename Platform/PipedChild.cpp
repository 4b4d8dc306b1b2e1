#include "Platform/PipedChild.h"

#include "Platform/ChildSpawn.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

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
    ChildSpawn::Options options;
    for (const QString& a : argv)
        options.argv << QFile::encodeName(a);
    const std::optional<ChildSpawn::Child> child = ChildSpawn::start(options);
    if (!child)
        return nullptr;
    // Writes and reads wait in poll(), never in write() or read().
    ::fcntl(child->in, F_SETFL, ::fcntl(child->in, F_GETFL) | O_NONBLOCK);
    ::fcntl(child->out, F_SETFL, ::fcntl(child->out, F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<PipedChild>(new PipedChild(child->pid, child->in, child->out));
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
