#include "Model/Slack/SlackLocalCopies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>

namespace SlackLocalCopies {

namespace {

// The item's own attributes (a link's, not its target's).
bool itemStat(const QString& path, struct stat& st)
{
    const QByteArray native = QFile::encodeName(path);
    return !native.isEmpty() && ::lstat(native.constData(), &st) == 0;
}

bool matchesOther(const QString& candidate, const QString& destination, const SlackRemoteFile& remote)
{
    return candidate != destination && localFileMatches(candidate, remote);
}

void removeOtherMatches(const QStringList& candidates, const QString& destination, const SlackRemoteFile& remote)
{
    for (const QString& c : candidates)
        if (matchesOther(c, destination, remote))
            QFile::remove(c);
}

bool putInPlace(const QString& candidate, const QString& destination, const SlackRemoteFile& remote)
{
    if (!QDir().mkpath(QFileInfo(destination).absolutePath()))
        return false;
    QFile::remove(destination);
    if (QFile::rename(candidate, destination))
        return true;
    if (!QFile::copy(candidate, destination))
        return false;
    if (!QFile::remove(candidate)) {
        QFile::remove(destination);
        return false;
    }
    // A copy is dated now; it takes the upload time so that it matches.
    if (remote.timestamp > 0)
        setModificationTime(destination, remote.timestamp);
    return true;
}

} // namespace

bool localFileMatches(const QString& path, const SlackRemoteFile& remote)
{
    struct stat st {};
    if (!itemStat(path, st) || S_ISLNK(st.st_mode))
        return false;
    if (remote.size > 0 && qint64(st.st_size) != remote.size)
        return false;
    if (!(remote.timestamp > 0))
        return true;
    const double modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    return std::fabs(modified - remote.timestamp) < 2.0;
}

bool reuseLocalFile(const QString& destination, const QStringList& candidates, const SlackRemoteFile& remote)
{
    if (localFileMatches(destination, remote)) {
        removeOtherMatches(candidates, destination, remote);
        return true;
    }
    for (const QString& candidate : candidates) {
        if (!matchesOther(candidate, destination, remote))
            continue;
        if (!putInPlace(candidate, destination, remote))
            continue;
        removeOtherMatches(candidates, destination, remote);
        return true;
    }
    return false;
}

bool setModificationTime(const QString& path, double secondsSince1970)
{
    if (!std::isfinite(secondsSince1970))
        return false;
    const double whole = std::floor(secondsSince1970);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(whole);
    times[1].tv_nsec = long(std::llround((secondsSince1970 - whole) * 1e9));
    if (times[1].tv_nsec >= 1000000000L) {
        times[1].tv_sec += 1;
        times[1].tv_nsec -= 1000000000L;
    }
    const QByteArray native = QFile::encodeName(path);
    return ::utimensat(AT_FDCWD, native.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

QString realFolder(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return {};
    return info.canonicalFilePath();
}

bool liesInside(const QString& path, const QString& realRoot)
{
    if (realRoot.isEmpty())
        return false;
    // "sub/.." names the folder above sub, so the path is cleaned first.
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (info.isSymLink())
        return false;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    return folder == realRoot || folder.startsWith(realRoot + QLatin1Char('/'));
}

} // namespace SlackLocalCopies
