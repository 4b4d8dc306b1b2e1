#include "Model/Engines/AgentRun.h"

#include "Platform/ChildSpawn.h"
#include "Platform/Paths.h"
#include "Platform/PipedChild.h"
#include "Platform/PlainText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace AgentRun {

namespace {

using Clock = std::chrono::steady_clock;

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Reads everything available; false at end of file or on a hard error.
bool drain(int fd, QByteArray& into)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false;
    }
}

QString lastChars(const QString& text, qsizetype n)
{
    if (text.size() <= n)
        return text;
    qsizetype from = text.size() - n;
    // Never start in the middle of a surrogate pair.
    if (text.at(from).isLowSurrogate())
        ++from;
    return text.mid(from);
}

} // namespace

ProcessBox::ProcessBox()
{
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wake[0] = m_wake[1] = -1;
}

ProcessBox::~ProcessBox()
{
    closeFd(m_wake[0]);
    closeFd(m_wake[1]);
}

void ProcessBox::cancel()
{
    {
        std::lock_guard lock(m_lock);
        if (m_cancelled)
            return;
        m_cancelled = true;
    }
    if (m_wake[1] >= 0) {
        const char one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &one, 1);
    }
}

bool ProcessBox::cancelled() const
{
    std::lock_guard lock(m_lock);
    return m_cancelled;
}

QByteArray childPath(const QStringList& searchFolders, const QByteArray& inheritedPath)
{
    QByteArrayList parts;
    for (const QString& f : searchFolders)
        parts << QFile::encodeName(f);
    for (const QByteArray& entry : inheritedPath.split(':'))
        if (entry.startsWith('/'))
            parts << entry;
    return parts.join(':');
}

QString workingFolder(QString* error)
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir::isAbsolutePath(base) || !QFileInfo(base).isDir()) {
        base = Paths::cacheFolder();
        Paths::makePrivateFolder(base);
    }
    const QString folder = QDir::cleanPath(base) + QStringLiteral("/korvane-agent");
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("Couldn't create the agent's working folder %1: %2").arg(folder, errnoText(errno));
        return {};
    }
    // Whether just made or already there, the folder must be this user's
    // own, a real folder (not a link to somewhere else) and closed to others.
    struct stat st {};
    const bool ok = ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) == 0;
    if (!ok) {
        if (error)
            *error = QStringLiteral("The agent's working folder %1 isn't a private folder of yours, so the agent "
                                    "was not started. Remove it and try again.")
                         .arg(folder);
        return {};
    }
    return folder;
}

namespace {

// Starts the tool with three pipes in its own process group (so stopping it
// also stops what it started). The system's reason when it cannot be started.
std::optional<ChildSpawn::Child> spawnTool(const Request& request, QString* error)
{
    ChildSpawn::Options options;
    options.argv << QFile::encodeName(request.executable);
    for (const QString& a : request.arguments)
        options.argv << a.toUtf8();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), QFile::decodeName(request.pathVariable));
    options.environment.emplace();
    for (const QString& kv : env.toStringList())
        options.environment->push_back(kv.toLocal8Bit());
    options.workingFolder = QFile::encodeName(request.workingFolder);
    options.pipeErrors = true;
    options.ownProcessGroup = true;

    int spawnError = 0;
    std::optional<ChildSpawn::Child> child = ChildSpawn::start(options, &spawnError);
    if (!child) {
        *error = errnoText(spawnError);
        return std::nullopt;
    }
    for (int fd : {child->in, child->out, child->err})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return child;
}

// Writes what the pipe takes now; true once all is written or the tool has
// stopped reading.
bool feed(int fd, const QByteArray& input, qsizetype& written)
{
    while (written < input.size()) {
        const ssize_t n = ::write(fd, input.constData() + written, size_t(input.size() - written));
        if (n > 0)
            written += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        else
            return true;
    }
    return true;
}

enum class Stop { None, Cancelled, TimedOut };

Reply verdict(Stop stop, int status, const QByteArray& output, const QByteArray& errors, double timeoutSeconds)
{
    if (stop == Stop::Cancelled)
        return {false, QStringLiteral("The agent was stopped because the request was cancelled.")};
    if (stop == Stop::TimedOut)
        return {false, QStringLiteral("The agent didn't finish within %1 minutes.").arg(qint64(timeoutSeconds / 60))};
    if (WIFSIGNALED(status))
        return {false, QStringLiteral("The agent stopped unexpectedly (signal %1).").arg(WTERMSIG(status))};

    const QString answer = PlainText::decodeUtf8(output).value_or(QString()).trimmed();
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0) {
        const QString said = PlainText::decodeUtf8(errors).value_or(QString()).trimmed();
        return {false,
                QStringLiteral("Agent exited with code %1. ").arg(code) + lastChars(said.isEmpty() ? answer : said, 500)};
    }
    if (answer.isEmpty())
        return {false, QStringLiteral("The agent returned an empty answer.")};
    return {true, answer};
}

} // namespace

Reply run(const Request& request, const std::function<void(const QString&)>& onOutput,
          const std::shared_ptr<ProcessBox>& box)
{
    HeldSigpipe heldSigpipe;
    QString spawnError;
    const std::optional<ChildSpawn::Child> child = spawnTool(request, &spawnError);
    if (!child)
        return {false, QStringLiteral("Couldn't start %1: %2").arg(request.executable, spawnError)};
    const pid_t pid = child->pid;
    int inFd = child->in, outFd = child->out, errFd = child->err;
    if (request.input.isEmpty())
        closeFd(inFd);

    // One loop feeds the prompt, reads both outputs and keeps the time, so a
    // tool that writes before it reads never waits on this side.
    Stop stop = Stop::None;
    bool killed = false;
    const auto deadline = Clock::now()
        + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, request.timeoutSeconds)));
    Clock::time_point killAt{};
    bool reaped = false;
    int status = 0;
    qsizetype written = 0;
    QByteArray output, errors;

    for (;;) {
        const auto now = Clock::now();
        // A box cancelled before the start stops the tool right here.
        if (stop == Stop::None) {
            if (box && box->cancelled())
                stop = Stop::Cancelled;
            else if (now >= deadline)
                stop = Stop::TimedOut;
            if (stop != Stop::None) {
                ::kill(-pid, SIGTERM);
                killAt = now + request.grace;
            }
        }
        if (stop != Stop::None && !killed && now >= killAt) {
            ::kill(-pid, SIGKILL);
            killed = true;
        }
        if (!reaped) {
            int r;
            do
                r = ::waitpid(pid, &status, WNOHANG);
            while (r < 0 && errno == EINTR);
            reaped = r == pid || r < 0;
        }
        if (reaped && outFd < 0 && errFd < 0)
            break;

        std::vector<pollfd> fds;
        if (inFd >= 0)
            fds.push_back({inFd, POLLOUT, 0});
        if (outFd >= 0)
            fds.push_back({outFd, POLLIN, 0});
        if (errFd >= 0)
            fds.push_back({errFd, POLLIN, 0});
        if (box && stop == Stop::None && box->wakeFd() >= 0)
            fds.push_back({box->wakeFd(), POLLIN, 0});

        // Wake for the next deadline; once both outputs are closed only the
        // exit is awaited, and that has no descriptor: look again shortly.
        auto next = stop == Stop::None ? deadline : (killed ? now + std::chrono::milliseconds(50) : killAt);
        if (outFd < 0 && errFd < 0)
            next = std::min(next, now + std::chrono::milliseconds(5));
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
        if (::poll(fds.data(), fds.size(), int(std::clamp<long long>(waitMs, 0, 60'000))) <= 0)
            continue;

        for (const pollfd& p : fds) {
            if (!p.revents)
                continue;
            if (p.fd == inFd) {
                if (feed(inFd, request.input, written))
                    closeFd(inFd);
            } else if (p.fd == outFd) {
                const qsizetype before = output.size();
                if (!drain(outFd, output))
                    closeFd(outFd);
                // While the buffer ends inside a multi-byte character it
                // does not decode, and nothing is handed out for this read.
                if (onOutput && output.size() > before)
                    if (auto text = PlainText::decodeUtf8(output))
                        onOutput(*text);
            } else if (p.fd == errFd) {
                if (!drain(errFd, errors))
                    closeFd(errFd);
            }
        }
    }
    closeFd(inFd);
    return verdict(stop, status, output, errors, request.timeoutSeconds);
}

} // namespace AgentRun
