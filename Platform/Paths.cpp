#include "Platform/Paths.h"

#include <QDir>
#include <QtGlobal>

#include <QFile>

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

QString userDataRoot() { return xdgDir("XDG_DATA_HOME", ".local/share"); }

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
