#include "Model/Preferences/ProcessRun.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ProcessRun {

namespace {

using Clock = std::chrono::steady_clock;

// A descriptor closed when it goes out of scope.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset(int f = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = f;
    }
    bool open() const { return fd >= 0; }
};

// A pipe whose two ends sit at 10 or above (so that placing the child's ends
// at 0–3 never overwrites another of them), both closed on exec.
bool makePipe(Fd& readEnd, Fd& writeEnd)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    for (int& end : ends) {
        const int high = ::fcntl(end, F_DUPFD_CLOEXEC, 10);
        ::close(end);
        end = high;
    }
    readEnd.reset(ends[0]);
    writeEnd.reset(ends[1]);
    return readEnd.open() && writeEnd.open();
}

// Collects one stream's bytes and hands on its complete lines.
struct LineSplitter {
    QByteArray pending;
    const std::function<void(const QString&)>* onLine = nullptr;

    void emitPiece(const QByteArray& piece) const
    {
        if (!piece.isEmpty() && *onLine)
            (*onLine)(QString::fromUtf8(piece));
    }
    void feed(const char* data, qsizetype size)
    {
        pending.append(data, size);
        qsizetype start = 0;
        for (qsizetype nl; (nl = pending.indexOf('\n', start)) >= 0; start = nl + 1)
            emitPiece(pending.mid(start, nl - start));
        pending.remove(0, start);
        while (pending.size() > longestLine) {
            emitPiece(pending.left(longestLine));
            pending.remove(0, longestLine);
        }
    }
    void finish()
    {
        emitPiece(pending);
        pending.clear();
    }
};

int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        return int(fd);
    }
#endif
    return -1;
}

// The child has ended (it is left unreaped, so its process group id stays
// taken until we reap it).
bool hasEnded(pid_t pid)
{
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Closes every descriptor from `first` to `last`; false when the kernel cannot.
bool closeRange(int first, unsigned last)
{
    if (unsigned(first) > last)
        return true;
#ifdef SYS_close_range
    return ::syscall(SYS_close_range, unsigned(first), last, 0u) == 0;
#else
    return false;
#endif
}

// Whether a process of group `group` other than `leader` is still running
// (zombies, which may wait long for a parent that reaps them, do not count).
bool othersRunIn(pid_t group, pid_t leader)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t p = pid_t(entry.toInt(&number));
        if (!number || p == leader)
            continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(p));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid pgrp …"; the name may hold spaces and brackets.
        const QByteArray stat = f.readAll();
        const qsizetype close = stat.lastIndexOf(')');
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z" && fields[0] != "X")
            return true;
    }
    return false;
}

// Kills what is left of the group and waits (a while at most) until it is gone.
void clearGroup(pid_t group)
{
    if (::killpg(group, SIGKILL) != 0)
        return;
    for (int i = 0; i < 200 && othersRunIn(group, group); ++i)
        ::usleep(10 * 1000);
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void childFails(int reportFd, int error)
{
    while (::write(reportFd, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

} // namespace

QString timeoutLine(double seconds)
{
    const long long whole = std::isfinite(seconds) ? static_cast<long long>(std::max(0.0, seconds)) : 0;
    return QStringLiteral("(timed out after %1s \u2014 terminating)").arg(whole);
}

Outcome run(const Spec& spec, const std::function<void(const QString&)>& onLine)
{
    Outcome outcome;
    if (spec.program.isEmpty()) {
        outcome.launchError = QStringLiteral("No program given");
        return outcome;
    }

    // Everything the child needs is made before it exists: between fork and
    // exec it may only make async-signal-safe calls.
    const QByteArray program = QFile::encodeName(spec.program);
    std::vector<QByteArray> argBytes{program};
    for (const QString& a : spec.arguments)
        argBytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envBytes;
    std::vector<char*> envp;
    if (spec.environment) {
        for (const QString& e : *spec.environment)
            envBytes.push_back(e.toLocal8Bit());
        for (QByteArray& e : envBytes)
            envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    const QByteArray cwd = spec.workingFolder.isEmpty() ? QByteArray() : QFile::encodeName(spec.workingFolder);
    std::vector<rlimit> limitValues;
    std::vector<int> limitResources;
    for (const Limit& l : spec.limits) {
        // A limit above this process's own hard limit could not be set
        // without privileges; the lower one stays.
        rlim_t value = rlim_t(l.value);
        rlimit current;
        if (::getrlimit(static_cast<__rlimit_resource_t>(l.resource), &current) == 0
            && current.rlim_max != RLIM_INFINITY && value > current.rlim_max)
            value = current.rlim_max;
        limitValues.push_back(rlimit{value, value});
        limitResources.push_back(l.resource);
    }
    const long maxFd = std::max(1024L, ::sysconf(_SC_OPEN_MAX));
    const bool withStatus = bool(spec.onStatus);

    Fd outRead, outWrite, errRead, errWrite, statusRead, statusWrite, reportRead, reportWrite;
    if (!makePipe(outRead, outWrite) || !makePipe(errRead, errWrite) || !makePipe(reportRead, reportWrite)
        || (withStatus && !makePipe(statusRead, statusWrite))) {
        outcome.launchError = errnoText(errno);
        return outcome;
    }
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const Fd nullGuard(nullFd >= 0 ? ::fcntl(nullFd, F_DUPFD_CLOEXEC, 10) : -1);
    if (nullFd >= 0)
        ::close(nullFd);
    if (!nullGuard.open()) {
        outcome.launchError = errnoText(errno);
        return outcome;
    }

    // The descriptors the child keeps, in order, for the closing above.
    std::vector<int> kept{reportWrite.fd};
    for (const int passed : spec.passedFds) {
        if (passed < 10 || ::fcntl(passed, F_GETFD) < 0) {
            outcome.launchError = errnoText(EBADF);
            return outcome;
        }
        kept.push_back(passed);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        outcome.launchError = errnoText(errno);
        return outcome;
    }
    if (pid == 0) {
        const int report = reportWrite.fd;
        ::setpgid(0, 0);
        // The child (and so the sandbox under it) goes when the thread that
        // waits for it does.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s = 1; s < NSIG; ++s)
            ::signal(s, SIG_DFL);
        if (::dup2(nullGuard.fd, 0) < 0 || ::dup2(outWrite.fd, 1) < 0 || ::dup2(errWrite.fd, 2) < 0
            || (withStatus && ::dup2(statusWrite.fd, 3) < 0))
            childFails(report, errno);
        // Nothing else this process has open reaches the program: everything
        // from the first free number on is closed, except the report pipe
        // (closed by the exec) and the passed descriptors.
        int from = withStatus ? 4 : 3;
        bool ranged = true;
        for (const int keep : kept) {
            ranged = ranged && closeRange(from, unsigned(keep) - 1);
            from = keep + 1;
        }
        ranged = ranged && closeRange(from, ~0U);
        if (!ranged)
            for (long fd = withStatus ? 4 : 3; fd < maxFd; ++fd)
                if (!std::binary_search(kept.begin(), kept.end(), int(fd)))
                    ::close(int(fd));
        for (const int passed : spec.passedFds)
            if (::fcntl(passed, F_SETFD, 0) != 0)
                childFails(report, errno);
        for (size_t i = 0; i < limitValues.size(); ++i)
            if (::setrlimit(static_cast<__rlimit_resource_t>(limitResources[i]), &limitValues[i]) != 0)
                childFails(report, errno);
        if (!cwd.isEmpty() && ::chdir(cwd.constData()) != 0)
            childFails(report, errno);
        ::execve(program.constData(), argv.data(), spec.environment ? envp.data() : environ);
        childFails(report, errno);
    }

    outWrite.reset();
    errWrite.reset();
    statusWrite.reset();
    reportWrite.reset();
    // The report pipe closes on a successful exec, or carries the reason.
    int launchErrno = 0;
    ssize_t got;
    while ((got = ::read(reportRead.fd, &launchErrno, sizeof launchErrno)) < 0 && errno == EINTR) {
    }
    if (got == ssize_t(sizeof launchErrno)) {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        outcome.launchError = errnoText(launchErrno);
        return outcome;
    }
    reportRead.reset();

    LineSplitter outLines{{}, &onLine};
    LineSplitter errLines{{}, &onLine};
    Fd pidFd(openPidFd(pid));

    const auto afterMs = [](double seconds) {
        const double ms = std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 0.0, 1e12) : 1e12;
        return Clock::now() + std::chrono::milliseconds(static_cast<long long>(ms));
    };
    const Clock::time_point deadline = afterMs(spec.timeoutSeconds);
    std::optional<Clock::time_point> killAt;
    std::optional<Clock::time_point> drainUntil;
    bool ended = false;
    char buffer[16384];

    const auto readInto = [&](Fd& fd, LineSplitter* lines) {
        const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n <= 0) {
            fd.reset();
            return;
        }
        if (lines)
            lines->feed(buffer, n);
        else
            spec.onStatus(QByteArray(buffer, n));
    };

    for (;;) {
        if (!ended && hasEnded(pid)) {
            ended = true;
            pidFd.reset();
            if (spec.afterExit)
                spec.afterExit();
            // The child is a zombie until reaped, so its group id can name
            // nobody else yet.
            clearGroup(pid);
            // What is still in the pipes is read; a descendant that left the
            // group and holds them open is not waited for long.
            drainUntil = Clock::now() + std::chrono::seconds(2);
        }
        const Clock::time_point now = Clock::now();
        if (ended && (now >= *drainUntil || (!outRead.open() && !errRead.open() && !statusRead.open())))
            break;
        if (!ended && !outcome.timedOut && now >= deadline) {
            outcome.timedOut = true;
            if (onLine)
                onLine(timeoutLine(spec.timeoutSeconds));
            ::killpg(pid, SIGTERM);
            killAt = now + std::chrono::milliseconds(std::max(0, spec.graceMs));
        }
        if (!ended && killAt && now >= *killAt) {
            ::killpg(pid, SIGKILL);
            killAt.reset();
        }

        // Sleep until a pipe has data, the child ends or the next step is due.
        Clock::time_point wake = ended ? *drainUntil : (killAt ? *killAt : deadline);
        if (!ended && outcome.timedOut && !killAt)
            wake = now + std::chrono::hours(24);
        if (!ended && !pidFd.open())
            wake = std::min(wake, now + std::chrono::milliseconds(50));
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count() + 1;
        pollfd fds[4];
        Fd* owners[4];
        nfds_t count = 0;
        for (Fd* fd : {&outRead, &errRead, &statusRead, &pidFd})
            if (fd->open() && !(ended && fd == &pidFd)) {
                fds[count] = pollfd{fd->fd, POLLIN, 0};
                owners[count++] = fd;
            }
        const int ready = ::poll(fds, count, int(std::clamp<long long>(waitMs, 0, 24 * 3600 * 1000)));
        if (ready <= 0)
            continue;
        for (nfds_t i = 0; i < count; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (owners[i] == &outRead)
                readInto(outRead, &outLines);
            else if (owners[i] == &errRead)
                readInto(errRead, &errLines);
            else if (owners[i] == &statusRead)
                readInto(statusRead, nullptr);
            // The pid descriptor only wakes the loop; hasEnded decides.
        }
    }
    outLines.finish();
    errLines.finish();

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        outcome.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        outcome.status = WTERMSIG(status);
    else
        outcome.status = -1;
    return outcome;
}

} // namespace ProcessRun
