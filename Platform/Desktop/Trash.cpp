#include "Platform/Desktop/Trash.h"

#include "Platform/FolderScope.h"
#include "Platform/MountTable.h"
#include "Platform/Paths.h"
#include "Platform/SafeMove.h"
#include "Platform/WriteAll.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Trash {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString quoted(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return QStringLiteral("“%1”").arg(name.isEmpty() ? path : name);
}

bool fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

// Makes `folder` with each missing parent, every one made here owner-only.
// Existing parts may be links to folders. 0 when it is a folder afterwards,
// else the errno value.
int makeFolders(const QByteArray& folder)
{
    struct stat st {};
    if (::stat(folder.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash > 0)
        if (const int code = makeFolders(folder.left(slash)))
            return code;
    if (::mkdir(folder.constData(), 0700) == 0)
        ::chmod(folder.constData(), 0700); // whatever the umask
    else if (errno != EEXIST)
        return errno;
    if (::stat(folder.constData(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// A folder of a volume's Trash: made owner-only when missing; it must then be
// a real folder (no link) of this user.
int makeOwnFolder(const QByteArray& folder)
{
    if (::mkdir(folder.constData(), 0700) == 0)
        ::chmod(folder.constData(), 0700);
    else if (errno != EEXIST)
        return errno;
    struct stat st {};
    if (::lstat(folder.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    return st.st_uid == ::getuid() ? 0 : EACCES;
}

bool isOwnFolder(const QByteArray& folder)
{
    struct stat st {};
    return ::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The device of `path`, or of its nearest existing parent when it is missing.
dev_t deviceOfNearest(QString path)
{
    struct stat st {};
    for (;;) {
        if (::stat(native(path).constData(), &st) == 0)
            return st.st_dev;
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return 0;
        path = parent;
    }
}

// The mount point of the file system that holds `folder` (an existing, real
// path on device `device`).
QString topdirOf(const QString& folder, dev_t device)
{
    const QList<MountTable::Mount> mounts = MountTable::current();
    if (const MountTable::Mount* m = MountTable::mountFor(mounts, folder)) {
        struct stat st {};
        if (::stat(native(m->mountPoint).constData(), &st) == 0 && st.st_dev == device)
            return m->mountPoint;
    }
    // No mount table to go by: the highest parent on the same device.
    QString top = folder;
    for (;;) {
        const QString parent = QFileInfo(top).path();
        struct stat st {};
        if (parent == top || ::stat(native(parent).constData(), &st) != 0 || st.st_dev != device)
            return top;
        top = parent;
    }
}

// Path= of an info file: the bytes of the path, percent-encoded but for '/'.
QByteArray encodedPath(const QString& path) { return native(path).toPercentEncoding("/"); }

// A name whose info file name still fits the file system's limit.
QString fittingName(QString name)
{
    const int room = NAME_MAX - int(sizeof(".trashinfo") - 1);
    while (native(name).size() > room)
        name.chop(1);
    return name;
}

struct Target {
    QString trash;  // the Trash folder (files/ and info/ below it)
    QString topdir; // empty for the home Trash: Path= is then absolute
};

enum class Step { moved, failed, crossDevice };

Step moveInto(const Target& target, const QString& item, const struct stat& itemStat, QString* location, QString* why)
{
    const QString files = target.trash + QStringLiteral("/files");
    const QString info = target.trash + QStringLiteral("/info");
    struct stat trashStat {};
    if (::stat(native(files).constData(), &trashStat) != 0 || trashStat.st_dev != itemStat.st_dev)
        return Step::crossDevice;

    QString path = item;
    if (!target.topdir.isEmpty())
        path = target.topdir == QLatin1String("/") ? item.mid(1) : item.mid(target.topdir.size() + 1);
    const QByteArray text = QByteArray("[Trash Info]\nPath=") + encodedPath(path) + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() + "\n";

    const QString name = fittingName(QFileInfo(item).fileName());
    for (int n = 1; n <= 10000; ++n) {
        const QString candidate = SafeMove::numberedName(name, n);
        const QByteArray infoFile = native(info + QLatin1Char('/') + candidate + QStringLiteral(".trashinfo"));
        const QString inFiles = files + QLatin1Char('/') + candidate;
        // The info file claims the name; one that exists belongs to another item.
        const int fd = ::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            fail(why, quoted(item) + QStringLiteral(" couldn't be moved to the Trash: its record in ") + info
                          + QStringLiteral(" couldn't be written (") + SafeMove::describe(errno) + QStringLiteral(")."));
            return Step::failed;
        }
        struct stat taken {};
        if (::lstat(native(inFiles).constData(), &taken) == 0) {
            // An item without its record: left alone, the next name is tried.
            ::close(fd);
            ::unlink(infoFile.constData());
            continue;
        }
        const bool written = writeAll(fd, text.constData(), size_t(text.size())) && ::fsync(fd) == 0;
        const int writeCode = errno;
        if (::close(fd) != 0 || !written) {
            ::unlink(infoFile.constData());
            fail(why, quoted(item) + QStringLiteral(" couldn't be moved to the Trash: its record in ") + info
                          + QStringLiteral(" couldn't be written (") + SafeMove::describe(written ? errno : writeCode)
                          + QStringLiteral(")."));
            return Step::failed;
        }
        int error = 0;
        if (!SafeMove::rename(item, inFiles, &error)) {
            ::unlink(infoFile.constData());
            if (error == EEXIST)
                continue;
            if (error == EXDEV)
                return Step::crossDevice;
            fail(why, quoted(item) + QStringLiteral(" couldn't be moved to the Trash: ") + SafeMove::describe(error)
                          + QLatin1Char('.'));
            return Step::failed;
        }
        // The item must now be in the Trash and no longer where it was.
        struct stat there {};
        struct stat here {};
        const bool arrived = ::lstat(native(inFiles).constData(), &there) == 0 && there.st_dev == itemStat.st_dev
            && there.st_ino == itemStat.st_ino;
        const bool left = ::lstat(native(item).constData(), &here) != 0 || here.st_ino != itemStat.st_ino;
        if (!arrived || !left) {
            fail(why, quoted(item) + QStringLiteral(" couldn't be found in the Trash after the move."));
            return Step::failed;
        }
        if (location)
            *location = inFiles;
        return Step::moved;
    }
    fail(why, quoted(item) + QStringLiteral(" couldn't be moved to the Trash: every name for it there is taken."));
    return Step::failed;
}

} // namespace

QString homeFolder() { return Paths::userDataRoot() + QStringLiteral("/Trash"); }

QString volumeFolder(const QString& topdir, bool create, QString* why)
{
    const QString top = topdir == QLatin1String("/") ? QString() : topdir;
    const QString uid = QString::number(::getuid());
    QStringList choices;
    // The administrator's shared folder counts only as a sticky real folder.
    struct stat st {};
    if (::lstat(native(top + QStringLiteral("/.Trash")).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && (st.st_mode & S_ISVTX))
        choices << top + QStringLiteral("/.Trash/") + uid;
    choices << top + QStringLiteral("/.Trash-") + uid;

    int code = ENOENT;
    for (const QString& trash : choices) {
        if (!create) {
            if (isOwnFolder(native(trash)))
                return trash;
            continue;
        }
        code = makeOwnFolder(native(trash));
        if (code == 0)
            code = makeOwnFolder(native(trash + QStringLiteral("/files")));
        if (code == 0)
            code = makeOwnFolder(native(trash + QStringLiteral("/info")));
        if (code == 0)
            return trash;
    }
    if (why)
        *why = QStringLiteral("No Trash folder could be made on the drive at ") + topdir + QStringLiteral(" (")
            + SafeMove::describe(code) + QStringLiteral(").");
    return {};
}

bool moveItem(const QString& path, QString* location, QString* why)
{
    if (path.isEmpty())
        return fail(why, QStringLiteral("No file was named to move to the Trash."));
    const QString given = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    struct stat itemStat {};
    if (::lstat(native(given).constData(), &itemStat) != 0)
        return fail(why, quoted(given) + QStringLiteral(" couldn't be moved to the Trash: ")
                             + SafeMove::describe(errno) + QLatin1Char('.'));
    // The item itself is not followed (a link goes as a link); its folder is.
    const QString folder = QFileInfo(QFileInfo(given).path()).canonicalFilePath();
    const QString name = QFileInfo(given).fileName();
    if (folder.isEmpty() || name.isEmpty())
        return fail(why, quoted(given) + QStringLiteral(" can't be moved to the Trash."));
    const QString item = folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;

    const QString home = homeFolder();
    const QString homeReal = QFileInfo(home).exists() ? QFileInfo(home).canonicalFilePath() : home;
    const QString topdir = topdirOf(folder, itemStat.st_dev);
    for (const QString& trash : {home, homeReal, topdir + QStringLiteral("/.Trash"), topdir + QStringLiteral("/.Trash-")
                                     + QString::number(::getuid())}) {
        if (FolderScope::contains(item, trash))
            return fail(why, quoted(item) + QStringLiteral(" holds the Trash, so it can't be moved there."));
        if (FolderScope::contains(trash, item))
            return fail(why, quoted(item) + QStringLiteral(" is in the Trash already."));
    }

    // The home Trash takes what is on its own file system.
    if (deviceOfNearest(home) == itemStat.st_dev) {
        const QByteArray homeNative = native(home);
        int code = makeFolders(homeNative);
        if (code == 0)
            code = makeFolders(homeNative + "/files");
        if (code == 0)
            code = makeFolders(homeNative + "/info");
        if (code != 0)
            return fail(why, quoted(item) + QStringLiteral(" couldn't be moved to the Trash: the Trash folder ") + home
                                 + QStringLiteral(" couldn't be made (") + SafeMove::describe(code)
                                 + QStringLiteral(")."));
        switch (moveInto({home, {}}, item, itemStat, location, why)) {
        case Step::moved:
            return true;
        case Step::failed:
            return false;
        case Step::crossDevice:
            break; // another mount of the same file system: its own Trash below
        }
    }

    // Anything else goes to its own drive's Trash, never copied to the home one.
    QString volumeWhy;
    const QString trash = volumeFolder(topdir, true, &volumeWhy);
    if (trash.isEmpty())
        return fail(why, quoted(item) + QStringLiteral(" couldn't be moved to the Trash. ") + volumeWhy);
    switch (moveInto({trash, topdir}, item, itemStat, location, why)) {
    case Step::moved:
        return true;
    case Step::failed:
        return false;
    case Step::crossDevice:
        break;
    }
    return fail(why, quoted(item) + QStringLiteral(" couldn't be moved to the Trash: the Trash of its drive ") + trash
                         + QStringLiteral(" is on another drive, and the item isn't copied there."));
}

Report moveToTrash(const QStringList& paths)
{
    Report r;
    for (const QString& path : paths) {
        QString why;
        if (moveItem(path, nullptr, &why)) {
            r.moved << path;
        } else {
            r.failed << path;
            r.why << why;
        }
    }
    return r;
}

} // namespace Trash
