#include "Model/Access/MCPChild.h"

#include "Platform/ChildSpawn.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Between closing its input (or asking it to stop) and the next step.
constexpr int kGraceMs = 500;

int remainingMs(const QDeadlineTimer& deadline)
{
    if (deadline.isForever())
        return -1;
    return int(std::max<qint64>(0, deadline.remainingTime()));
}

// Waits until the process ends or `ms` pass; true when it ended (reaped).
bool reapWithin(pid_t pid, int ms)
{
    QDeadlineTimer until(ms);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            return true;
        if (until.hasExpired())
            return false;
        ::usleep(2000);
    }
}

} // namespace

std::shared_ptr<MCPChild> MCPChild::launch(const QString& executable)
{
    ChildSpawn::Options options;
    options.argv << QFile::encodeName(executable);
    const std::optional<ChildSpawn::Child> child = ChildSpawn::start(options);
    if (!child)
        return nullptr;
    // Writes wait in poll(), never in write(): a child that stops reading
    // must not block the bridge past its deadline.
    ::fcntl(child->in, F_SETFL, ::fcntl(child->in, F_GETFL) | O_NONBLOCK);
    return std::shared_ptr<MCPChild>(new MCPChild(child->pid, child->in, child->out));
}

MCPChild::MCPChild(pid_t pid, int in, int out)
    : m_pid(pid)
    , m_in(in)
    , m_out(out)
{
}

MCPChild::~MCPChild()
{
    ::close(m_in);
    if (!reapWithin(m_pid, kGraceMs)) {
        ::kill(m_pid, SIGTERM);
        if (!reapWithin(m_pid, kGraceMs)) {
            ::kill(m_pid, SIGKILL);
            reapWithin(m_pid, 5000);
        }
    }
    ::close(m_out);
}

bool MCPChild::write(const QByteArray& bytes, const QDeadlineTimer& deadline)
{
    const char* data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(m_in, data, left);
        if (n > 0) {
            data += n;
            left -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{m_in, POLLOUT, 0};
            const int ms = remainingMs(deadline);
            const int r = ::poll(&p, 1, ms);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false; // the deadline passed (or poll failed)
            continue;
        }
        return false; // EPIPE: it no longer reads
    }
    return true;
}

MCPChild::Read MCPChild::readLine(QByteArray& line, const QDeadlineTimer& deadline)
{
    for (;;) {
        const qsizetype nl = m_pending.indexOf('\n', m_scanned);
        if (nl >= 0) {
            line = m_pending.left(nl);
            m_pending.remove(0, nl + 1);
            m_scanned = 0;
            return Read::line;
        }
        m_scanned = m_pending.size(); // a long answer is searched once, not per chunk
        if (m_outEnded) {
            if (m_pending.isEmpty())
                return Read::ended;
            line = m_pending;
            m_pending.clear();
            m_scanned = 0;
            return Read::line;
        }
        pollfd p{m_out, POLLIN, 0};
        const int r = ::poll(&p, 1, remainingMs(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            return Read::timedOut;
        char buf[65536];
        const ssize_t n = r < 0 ? -1 : ::read(m_out, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            m_outEnded = true;
        else
            m_pending.append(buf, n);
    }
}

bool MCPChild::hasExited() const
{
    siginfo_t info{};
    // WNOWAIT: look without reaping, so the id stays ours.
    if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return true;
    return info.si_pid == m_pid;
}

void MCPChild::terminate(int signal) { ::kill(m_pid, signal); }
