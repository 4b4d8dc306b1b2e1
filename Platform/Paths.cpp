#include "Platform/Paths.h"

#include <QDir>
#include <QtGlobal>

#include <pwd.h>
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

QString userDataRoot() { return xdgDir("XDG_DATA_HOME", ".local/share"); }

QString dataFolder() { return userDataRoot() + QStringLiteral("/Korvane"); }

QString configFolder() { return xdgDir("XDG_CONFIG_HOME", ".config") + QStringLiteral("/Korvane"); }

QString cacheFolder() { return xdgDir("XDG_CACHE_HOME", ".cache") + QStringLiteral("/Korvane"); }

} // namespace Paths
