#include "Model/Preferences/PythonSandbox.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace PythonSandbox {

namespace {

// The system's own folders, as they are on this machine: a folder is bound
// read-only, a link (the merged /usr layout) is made again as the same link.
void addSystemFolders(QStringList& args)
{
    static const char* const names[] = {"/usr", "/etc", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"};
    for (const char* name : names) {
        const QString path = QString::fromLatin1(name);
        const QFileInfo info(path);
        if (info.isSymLink())
            args << QStringLiteral("--symlink") << info.symLinkTarget() << path;
        else if (info.isDir())
            args << QStringLiteral("--ro-bind") << path << path;
    }
}

// The real folder behind `path` (links resolved) when it exists.
QString source(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

QString inside(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

} // namespace

std::optional<QString> find(const QString& preferred)
{
    const QStringList candidates =
        preferred.isEmpty() ? QStringList{QStringLiteral("/usr/bin/bwrap"), QStringLiteral("/usr/local/bin/bwrap")}
                            : QStringList{preferred};
    for (const QString& c : candidates) {
        const QFileInfo f(c);
        if (f.isFile() && f.isExecutable())
            return c;
    }
    return std::nullopt;
}

QStringList arguments(const Run& run)
{
    QStringList args{QStringLiteral("--unshare-all"), QStringLiteral("--die-with-parent"),
                     QStringLiteral("--new-session"), QStringLiteral("--cap-drop"), QStringLiteral("ALL")};
    addSystemFolders(args);
    args << QStringLiteral("--dev") << QStringLiteral("/dev") << QStringLiteral("--proc") << QStringLiteral("/proc")
         << QStringLiteral("--size") << QString::number(tmpBytes) << QStringLiteral("--tmpfs") << QStringLiteral("/tmp")
         << QStringLiteral("--dir") << home;
    args << QStringLiteral("--ro-bind") << source(run.venv) << inside(run.venv);
    // Only files: a folder named as data would show everything in it. A data
    // file that is gone by now is simply absent; the script finds out.
    for (const QString& file : run.readOnly)
        if (!QFileInfo(file).isDir())
            args << QStringLiteral("--ro-bind-try") << source(file) << inside(file);
    for (const auto& [fd, path] : run.readOnlyFds)
        args << QStringLiteral("--ro-bind-fd") << QString::number(fd) << inside(path);
    // Last, so the output folder stays writable whatever was bound above it.
    args << QStringLiteral("--bind") << source(run.outDir) << inside(run.outDir);
    args << QStringLiteral("--chdir") << inside(run.outDir);
    args << QStringLiteral("--json-status-fd") << QString::number(run.statusFd);
    args << inside(run.venv) + QStringLiteral("/bin/python3") << inside(run.script);
    return args;
}

QStringList environment(const QString& venv, const QStringList& extra)
{
    QStringList env{QStringLiteral("PATH=") + inside(venv) + QStringLiteral("/bin:/usr/local/bin:/usr/bin:/bin")};
    const QProcessEnvironment app = QProcessEnvironment::systemEnvironment();
    bool hasLang = false;
    for (const QString& name : app.keys()) {
        const bool locale = name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE")
                            || name.startsWith(QLatin1String("LC_"));
        if (locale) {
            env << name + QLatin1Char('=') + app.value(name);
            hasLang = hasLang || name == QLatin1String("LANG");
        }
    }
    if (!hasLang)
        env << QStringLiteral("LANG=C.UTF-8");
    env << QStringLiteral("HOME=") + home << QStringLiteral("MPLBACKEND=Agg")
        << QStringLiteral("PYTHONDONTWRITEBYTECODE=1");
    for (const QString& entry : extra) {
        const QString name = entry.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        env.erase(std::remove_if(env.begin(), env.end(), [&](const QString& e) { return e.startsWith(name); }),
                  env.end());
        env << entry;
    }
    return env;
}

qint64 childPid(const QByteArray& status)
{
    static const QRegularExpression pid(QStringLiteral("\"child-pid\"\\s*:\\s*(\\d+)"));
    const QRegularExpressionMatch m = pid.match(QString::fromUtf8(status));
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

bool scriptEnded(const QByteArray& status) { return status.contains("\"exit-code\""); }

} // namespace PythonSandbox
