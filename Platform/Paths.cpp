#include "Platform/Paths.h"

#include <QDir>
#include <QtGlobal>

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Paths {

namespace {

// An XDG base variable counts only when it holds an absolute path.
QString xdgDir(const char* var, const char* fallbackUnderHome)
{
    const QString v = qEnvironmentVariable(var);
    if (!v.isEmpty() && QDir::isAbsolutePath(v))
        return QDir::cleanPath(v);
    return QDir::cleanPath(homeFolder() + QLatin1Char('/') + QLatin1String(fallbackUnderHome));
}

} // namespace

QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return QDir::cleanPath(QString::fromLocal8Bit(pw->pw_dir));
    return QStringLiteral("/");
}

QStringList xdgSearchPath(const char* variable, const QString& fallback)
{
    const QString v = qEnvironmentVariable(variable);
    QStringList out;
    for (const QString& d : (v.isEmpty() ? fallback : v).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d))
            out << d;
    return out;
}

QStringList applicationFolders()
{
    QStringList dirs{userDataRoot() + QStringLiteral("/applications")};
    for (const QString& d : xdgSearchPath("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        dirs << QDir::cleanPath(d + QStringLiteral("/applications"));
    return dirs;
}

namespace {

// The value the user's session gives `var` in environment.d
// (<config>/environment.d/*.conf, in name order, a later file overriding an
// earlier one; "$VAR" and "${VAR}" expanded from this process's environment
// and the earlier lines); empty when none does.
QString sessionValue(const QString& var)
{
    const QDir dir(xdgDir("XDG_CONFIG_HOME", ".config") + QStringLiteral("/environment.d"));
    QHash<QString, QString> seen;
    const auto lookup = [&](const QString& name) {
        return seen.contains(name) ? seen.value(name) : qEnvironmentVariable(name.toLocal8Bit().constData());
    };
    static const QRegularExpression ref(
        QStringLiteral("\\$\\{([A-Za-z_][A-Za-z0-9_]*)\\}|\\$([A-Za-z_][A-Za-z0-9_]*)"));
    for (const QString& name : dir.entryList({QStringLiteral("*.conf")}, QDir::Files | QDir::Readable, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024)
            continue;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || eq <= 0)
                continue;
            QString value = line.mid(eq + 1).trimmed();
            if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
                && value.endsWith(value.front()))
                value = value.mid(1, value.size() - 2);
            QString expanded;
            qsizetype at = 0;
            for (auto it = ref.globalMatch(value); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                expanded += value.mid(at, m.capturedStart() - at);
                expanded += lookup(m.hasCaptured(1) ? m.captured(1) : m.captured(2));
                at = m.capturedEnd();
            }
            seen.insert(line.left(eq).trimmed(), expanded + value.mid(at));
        }
    }
    return seen.value(var);
}

} // namespace

QString userDataRoot()
{
    // A helper started by an assistant's client may have lost the variable
    // (clients start their servers with a reduced environment): the user's
    // session setting still says where the data lives.
    const QString v = qEnvironmentVariable("XDG_DATA_HOME");
    if (v.isEmpty() || !QDir::isAbsolutePath(v)) {
        // Read once for each place the session's files are looked for.
        static QMutex lock;
        static QString readFor;
        static QString session;
        const QString place = xdgDir("XDG_CONFIG_HOME", ".config");
        {
            const QMutexLocker locked(&lock);
            if (readFor != place) {
                session = sessionValue(QStringLiteral("XDG_DATA_HOME"));
                readFor = place;
            }
            if (!session.isEmpty() && QDir::isAbsolutePath(session))
                return QDir::cleanPath(session);
        }
    }
    return xdgDir("XDG_DATA_HOME", ".local/share");
}

QString dataFolder() { return userDataRoot() + QStringLiteral("/Korvane"); }

QString configFolder() { return xdgDir("XDG_CONFIG_HOME", ".config") + QStringLiteral("/Korvane"); }

QString cacheFolder() { return xdgDir("XDG_CACHE_HOME", ".cache") + QStringLiteral("/Korvane"); }

bool makePrivateFolder(const QString& folder)
{
    // Looked at before it is made: making a folder that exists still locks
    // its parent, and this runs for every temporary of every thread.
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        QDir().mkpath(folder);
        if (::lstat(path.constData(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode))
        return false;
    if ((st.st_mode & 07777) != S_IRWXU)
        ::chmod(path.constData(), S_IRWXU);
    return true;
}

void makePrivateFolders()
{
    for (const QString& folder : {dataFolder(), configFolder(), cacheFolder()})
        makePrivateFolder(folder);
}

void restrictToOwner(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != (S_IRUSR | S_IWUSR))
        ::chmod(path.constData(), S_IRUSR | S_IWUSR);
}

void restrictToOwner(int fd)
{
    if (fd >= 0)
        ::fchmod(fd, S_IRUSR | S_IWUSR);
}

bool createPrivateFile(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    restrictToOwner(fd);
    ::close(fd);
    return true;
}

} // namespace Paths
