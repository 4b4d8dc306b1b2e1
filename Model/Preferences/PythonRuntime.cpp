#include "Model/Preferences/PythonRuntime.h"

#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

PythonRuntime::PythonRuntime(Options options)
    : m_folder(options.folder.isEmpty() ? Paths::dataFolder() + QStringLiteral("/venv") : options.folder)
    , m_interpreters(options.interpreters.isEmpty()
                         ? QStringList{QStringLiteral("/usr/bin/python3"), QStringLiteral("/usr/local/bin/python3")}
                         : options.interpreters)
    , m_stepTimeoutMs(options.stepTimeoutMs)
    , m_sandbox(options.sandbox)
    , m_limits(options.limits ? *options.limits : scriptLimits())
{
}

bool PythonRuntime::isReady() const { return QFileInfo::exists(markerPath()); }

std::optional<QString> PythonRuntime::python3() const
{
    for (const QString& candidate : m_interpreters) {
        const QFileInfo f(candidate);
        if (f.isFile() && f.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

void PythonRuntime::reset() const { QDir(m_folder).removeRecursively(); }

std::optional<int> PythonRuntime::runStep(const QString& program, const QStringList& args,
                                          const std::function<void(const QString&)>& onLog, QString* why) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The environment never reaches a package index, whatever the user's
    // pip configuration says.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PIP_NO_INDEX"), QStringLiteral("1"));
    env.insert(QStringLiteral("PYTHONNOUSERSITE"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QDir::tempPath());
    QByteArray pending;
    const auto flush = [&](bool all) {
        pending += p.readAll();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            if (!line.isEmpty())
                onLog(line);
        }
        if (all && !pending.trimmed().isEmpty())
            onLog(QString::fromUtf8(pending).trimmed());
        if (all)
            pending.clear();
    };
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        *why = p.errorString();
        return std::nullopt;
    }
    qint64 waited = 0;
    bool timedOut = false;
    while (!p.waitForFinished(200)) {
        flush(false);
        waited += 200;
        if (p.state() == QProcess::NotRunning)
            break;
        if (waited >= m_stepTimeoutMs) {
            timedOut = true;
            onLog(QStringLiteral("(timed out after %1s \u2014 terminating)").arg(m_stepTimeoutMs / 1000));
            p.terminate();
            if (!p.waitForFinished(3000)) {
                p.kill();
                p.waitForFinished(3000);
            }
            break;
        }
    }
    flush(true);
    if (timedOut || p.exitStatus() != QProcess::NormalExit) {
        *why = timedOut ? QStringLiteral("timed out") : QStringLiteral("stopped");
        return std::nullopt;
    }
    return p.exitCode();
}

std::optional<QString> PythonRuntime::bootstrap(const std::function<void(const QString&)>& onLog) const
{
    if (isReady()) {
        onLog(readyLine);
        return std::nullopt;
    }
    const std::optional<QString> python = python3();
    if (!python)
        return QStringLiteral("No python3 found \u2014 install Python 3 (the python3 and python3-venv packages) "
                              "and try again.");
    const auto failed = [](const QString& step, const std::optional<int>& status, const QString& why) {
        return step + QStringLiteral(" failed (") + (status ? QStringLiteral("exit %1").arg(*status) : why)
               + QStringLiteral(") \u2014 see the log above.");
    };

    onLog(QStringLiteral("Creating the Python environment\u2026"));
    // A half-made environment from an earlier attempt would be reused as it is.
    reset();
    QString why;
    std::optional<int> status = runStep(
        *python, {QStringLiteral("-m"), QStringLiteral("venv"), QStringLiteral("--system-site-packages"),
                  QStringLiteral("--without-pip"), m_folder},
        onLog, &why);
    if (!status && why != QLatin1String("timed out") && why != QLatin1String("stopped"))
        return why;
    if (!status || *status != 0)
        return failed(QStringLiteral("Creating the Python environment"), status, why);

    onLog(QStringLiteral("Checking pandas, matplotlib and openpyxl from this computer's packages\u2026"));
    const QString venvPython = m_folder + QStringLiteral("/bin/python3");
    status = runStep(venvPython,
                     {QStringLiteral("-c"),
                      QStringLiteral("import pandas, matplotlib, openpyxl; "
                                     "print('pandas', pandas.__version__, '\u00b7 matplotlib', matplotlib.__version__, "
                                     "'\u00b7 openpyxl', openpyxl.__version__)")},
                     onLog, &why);
    if (!status && why != QLatin1String("timed out") && why != QLatin1String("stopped"))
        return why;
    if (!status || *status != 0)
        return failed(QStringLiteral("Checking pandas, matplotlib and openpyxl"), status, why)
               + QStringLiteral(" Install python3-pandas, python3-matplotlib and python3-openpyxl, then try again.");

    QFile marker(markerPath());
    if (!marker.open(QIODevice::WriteOnly))
        return QStringLiteral("Couldn't mark the Python environment ready: ") + marker.errorString();
    marker.close();
    onLog(readyLine);
    return std::nullopt;
}
