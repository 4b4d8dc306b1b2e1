// Running one data script in the private environment, inside the sandbox.
#include "Model/Preferences/PythonRuntime.h"
#include "Model/Preferences/PythonSandbox.h"
#include "Platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Characters as a reader counts them (a letter with its accents is one).
qsizetype perceivedLength(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// The output kept for the caller: a line is taken while fewer than the cap's
// characters are held, so the text can end a little past the cap (by its last
// line). All lines come from one thread (ProcessRun calls back on the thread
// that runs it), so it needs no lock.
struct OutputBuffer {
    QString text;
    qsizetype characters = 0;

    void append(const QString& line)
    {
        if (characters >= PythonRuntime::outputCap)
            return;
        text += line;
        text += QLatin1Char('\n');
        characters += perceivedLength(line) + 1;
    }
    QString result() const
    {
        return characters >= PythonRuntime::outputCap ? text + PythonRuntime::truncatedNote : text;
    }
};

// The entry names directly inside `folder`; empty when it cannot be listed.
QSet<QString> entries(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                     | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
}

// The paths under `folder` (at any depth, links not followed) that are neither
// plain files nor folders — links, pipes, sockets, devices — each with where
// it leads (empty when it is no link).
QHash<QString, QString> unusualEntries(const QString& folder)
{
    QHash<QString, QString> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink() || !(info.isFile() || info.isDir()))
            found.insert(info.filePath(), info.symLinkTarget());
    }
    return found;
}

// The sandbox's first process, watched from outside: the sandbox is gone only
// when it is, and by then the kernel has ended everything inside.
struct SandboxWatch {
    qint64 pid = 0;
    int fd = -1;
    QByteArray status;

    ~SandboxWatch()
    {
        if (fd >= 0)
            ::close(fd);
    }
    void onStatus(const QByteArray& chunk)
    {
        status += chunk;
        if (pid || !(pid = PythonSandbox::childPid(status)))
            return;
#ifdef SYS_pidfd_open
        fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#endif
    }
    // Ends the sandbox's first process, and waits (a while at most) until it,
    // and so everything inside, is gone.
    void finish() const
    {
        if (fd < 0)
            return;
#ifdef SYS_pidfd_send_signal
        ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0u);
#endif
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 10000);
    }
};

} // namespace

QString PythonRuntime::envKey(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = (dot >= 0 ? name.left(dot) : name).toUpper();
    QString key;
    int kept = 0;
    for (const char32_t c : stem.toUcs4()) {
        if (kept == 40)
            break;
        if (QChar::isLetterOrNumber(c))
            key += QString::fromUcs4(&c, 1);
        else
            key += QLatin1Char('_');
        ++kept;
    }
    return key;
}

std::vector<ProcessRun::Limit> PythonRuntime::scriptLimits()
{
    constexpr unsigned long long gib = 1024ull * 1024 * 1024;
    return {
        {RLIMIT_AS, 16 * gib},
        {RLIMIT_CPU, 30 * 60},
        {RLIMIT_FSIZE, 4 * gib},
        {RLIMIT_NOFILE, 4096},
        {RLIMIT_CORE, 0},
    };
}

PythonRuntime::RunResult PythonRuntime::runScript(const QString& script, const QList<Dataset>& datasets,
                                                  const QString& outDir, double timeoutSeconds,
                                                  const std::function<void(const QString&)>& onLine) const
{
    RunResult result;
    if (!isReady()) {
        result.output = notReadyMessage;
        return result;
    }
    QDir().mkpath(outDir);
    const QSet<QString> before = entries(outDir);
    const QHash<QString, QString> unusualBefore = unusualEntries(outDir);

    const QString scriptPath = QDir(outDir).filePath(
        QStringLiteral("script-%1.py").arg(QDateTime::currentSecsSinceEpoch()));
    if (const std::optional<QString> failure = AtomicFile::write(scriptPath, script.toUtf8())) {
        result.output = QStringLiteral("Couldn't write the script: ") + *failure;
        return result;
    }
    const auto couldntRun = [&](const QString& why) {
        QFile::remove(scriptPath);
        result.output = QStringLiteral("Couldn't run python: ") + why;
        return result;
    };

    const QString python = m_folder + QStringLiteral("/bin/python3");
    if (!QFileInfo(python).isExecutable())
        return couldntRun(python + QStringLiteral(": No such file or directory"));
    // A script never runs outside the sandbox.
    const std::optional<QString> bwrap = PythonSandbox::find(m_sandbox);
    if (!bwrap)
        return couldntRun(QStringLiteral("scripts run only inside the bubblewrap sandbox, and bwrap isn't "
                                         "installed (install the bubblewrap package)"));

    QStringList variables{QStringLiteral("KORVANE_OUT=") + QDir::cleanPath(QFileInfo(outDir).absoluteFilePath())};
    QStringList dataFiles;
    QList<QPair<int, QString>> dataFds;
    // Copies of the datasets' descriptors at 10 or above, where the child's
    // own standard descriptors never land; closed when the run ends.
    std::vector<int> passed;
    const auto closePassed = qScopeGuard([&] {
        for (const int fd : passed)
            ::close(fd);
    });
    for (const Dataset& d : datasets) {
        const QString path = QDir::cleanPath(QFileInfo(d.path).absoluteFilePath());
        if (d.fd >= 0) {
            const int copy = ::fcntl(d.fd, F_DUPFD_CLOEXEC, 10);
            if (copy < 0)
                continue;
            passed.push_back(copy);
            dataFds.append({copy, path});
        } else {
            dataFiles << path;
        }
        variables << QStringLiteral("KORVANE_DS_") + envKey(d.name) + QLatin1Char('=') + path;
    }

    PythonSandbox::Run sandbox;
    sandbox.venv = m_folder;
    sandbox.outDir = outDir;
    sandbox.readOnly = dataFiles;
    sandbox.readOnlyFds = dataFds;
    sandbox.script = scriptPath;

    SandboxWatch watch;
    OutputBuffer buffer;
    QStringList sandboxLines;
    ProcessRun::Spec spec;
    spec.program = *bwrap;
    spec.arguments = PythonSandbox::arguments(sandbox);
    spec.environment = PythonSandbox::environment(m_folder, variables);
    spec.workingFolder = outDir;
    spec.timeoutSeconds = timeoutSeconds;
    spec.limits = m_limits;
    spec.passedFds = passed;
    spec.onStatus = [&](const QByteArray& chunk) { watch.onStatus(chunk); };
    spec.afterExit = [&] { watch.finish(); };
    const ProcessRun::Outcome outcome = ProcessRun::run(spec, [&](const QString& line) {
        buffer.append(line);
        if (line.startsWith(QLatin1String("bwrap: ")))
            sandboxLines << line;
        if (onLine)
            onLine(line);
    });
    if (!outcome.status)
        return couldntRun(outcome.launchError);
    // bubblewrap reports the end of a script it started; when it exits with
    // its own failure status without that report, it failed before the
    // script ran (no namespaces allowed, a folder it could not mount) and
    // said why.
    if (!outcome.timedOut && !PythonSandbox::scriptEnded(watch.status) && *outcome.status == 1) {
        const QString why = sandboxLines.join(QStringLiteral("; "));
        return couldntRun(QStringLiteral("the sandbox couldn't start")
                          + (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')')));
    }

    // A link the script made would point whoever reads its output at a file
    // the sandbox kept from it, and reading a pipe it made would never end:
    // what the script leaves of either kind is removed.
    const QHash<QString, QString> unusualAfter = unusualEntries(outDir);
    for (auto it = unusualAfter.begin(); it != unusualAfter.end(); ++it)
        if (!unusualBefore.contains(it.key()) || unusualBefore.value(it.key()) != it.value())
            QFile::remove(it.key());
    const QSet<QString> after = entries(outDir);
    for (const QString& name : after)
        if (!before.contains(name) && !name.startsWith(QLatin1String("script-")) && !name.startsWith(QLatin1Char('.')))
            result.files << name;
    std::sort(result.files.begin(), result.files.end());
    result.status = *outcome.status;
    result.output = buffer.result();
    QFile::remove(scriptPath);
    return result;
}
