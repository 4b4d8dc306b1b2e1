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
#include <QHash>
#include <QPair>

#include <cerrno>
#include <functional>
#include <optional>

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
// path on device `device`), by `mounts`.
QString topdirOf(const QString& folder, dev_t device, const QList<MountTable::Mount>& mounts)
{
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

// moved: done (for a claim: the record is there); taken: the name in files/
// was taken after the record claimed it, the next name is to be tried.
enum class Step { moved, failed, crossDevice, taken };

// An item's record in a Trash, claiming a name there for it.
struct Claim {
    QString item;
    struct stat itemStat {};
    QByteArray infoFile; // info/<name>.trashinfo
    QString inFiles;     // files/<name>, where the item goes
    int number = 0;      // the numbered name's n
};

void recordFailed(QString* why, const QString& item, const QString& info, int code)
{
    fail(why, quoted(item) + QStringLiteral(" couldn't be moved to the Trash: its record in ") + info
                  + QStringLiteral(" couldn't be written (") + SafeMove::describe(code) + QStringLiteral(")."));
}

// Writes the item's record into `target` at the first free name from the
// `from`th on, created exclusively so that no other item's record is ever
// replaced; with `durable` it is on the disk before this returns.
Step claimRecord(const Target& target, const QString& item, const struct stat& itemStat, bool durable, int from,
                 Claim* claim, QString* why)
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
    for (int n = from; n <= 10000; ++n) {
        const QString candidate = SafeMove::numberedName(name, n);
        const QByteArray infoFile = native(info + QLatin1Char('/') + candidate + QStringLiteral(".trashinfo"));
        const QString inFiles = files + QLatin1Char('/') + candidate;
        // The info file claims the name; one that exists belongs to another item.
        const int fd = ::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            recordFailed(why, item, info, errno);
            return Step::failed;
        }
        struct stat taken {};
        if (::lstat(native(inFiles).constData(), &taken) == 0) {
            // An item without its record: left alone, the next name is tried.
            ::close(fd);
            ::unlink(infoFile.constData());
            continue;
        }
        const bool written = writeAll(fd, text.constData(), size_t(text.size())) && (!durable || ::fsync(fd) == 0);
        const int writeCode = errno;
        if (::close(fd) != 0 || !written) {
            const int code = written ? errno : writeCode;
            ::unlink(infoFile.constData());
            recordFailed(why, item, info, code);
            return Step::failed;
        }
        *claim = {item, itemStat, infoFile, inFiles, n};
        return Step::moved;
    }
    fail(why, quoted(item) + QStringLiteral(" couldn't be moved to the Trash: every name for it there is taken."));
    return Step::failed;
}

// Moves a claimed item to its name in files/ without replacing anything and
// checks that it arrived; a move that fails takes its record back.
Step place(const Claim& c, QString* location, QString* why)
{
    int error = 0;
    if (!SafeMove::rename(c.item, c.inFiles, &error)) {
        ::unlink(c.infoFile.constData());
        if (error == EEXIST)
            return Step::taken;
        if (error == EXDEV)
            return Step::crossDevice;
        fail(why, quoted(c.item) + QStringLiteral(" couldn't be moved to the Trash: ") + SafeMove::describe(error)
                      + QLatin1Char('.'));
        return Step::failed;
    }
    // The item must now be in the Trash and no longer where it was.
    struct stat there {};
    struct stat here {};
    const bool arrived = ::lstat(native(c.inFiles).constData(), &there) == 0 && there.st_dev == c.itemStat.st_dev
        && there.st_ino == c.itemStat.st_ino;
    const bool left = ::lstat(native(c.item).constData(), &here) != 0 || here.st_ino != c.itemStat.st_ino;
    if (!arrived || !left) {
        fail(why, quoted(c.item) + QStringLiteral(" couldn't be found in the Trash after the move."));
        return Step::failed;
    }
    if (location)
        *location = c.inFiles;
    return Step::moved;
}

// One item at once: its record on the disk first, then the item.
Step moveInto(const Target& target, const QString& item, const struct stat& itemStat, QString* location, QString* why)
{
    for (int from = 1;;) {
        Claim c;
        const Step claimed = claimRecord(target, item, itemStat, true, from, &c, why);
        if (claimed != Step::moved)
            return claimed;
        const Step placed = place(c, location, why);
        if (placed != Step::taken)
            return placed;
        from = c.number + 1;
    }
}

// What the moves of one call share, found once: the mount table, the home
// Trash (made when first needed), each folder's real path and the Trash of
// each drive.
struct Places {
    QList<MountTable::Mount> mounts = MountTable::current();
    QString home = homeFolder();
    QString homeReal = QFileInfo(home).exists() ? QFileInfo(home).canonicalFilePath() : home;
    dev_t homeDevice = deviceOfNearest(home);
    std::optional<int> homeMade;           // 0 once the home Trash is there, else the errno value
    QHash<QString, QString> realFolders;   // a folder as given → its real path
    QHash<QString, QString> topdirs;       // a real folder → its file system's mount point
    QHash<QString, QPair<QString, QString>> volumes; // a mount point → its Trash (or why none)

    QString realFolder(const QString& folder)
    {
        auto it = realFolders.constFind(folder);
        if (it == realFolders.cend())
            it = realFolders.insert(folder, QFileInfo(folder).canonicalFilePath());
        return *it;
    }
    QString topdir(const QString& folder, dev_t device)
    {
        auto it = topdirs.constFind(folder);
        if (it == topdirs.cend())
            it = topdirs.insert(folder, topdirOf(folder, device, mounts));
        return *it;
    }
    int makeHome()
    {
        if (!homeMade) {
            const QByteArray homeNative = native(home);
            int code = makeFolders(homeNative);
            if (code == 0)
                code = makeFolders(homeNative + "/files");
            if (code == 0)
                code = makeFolders(homeNative + "/info");
            homeMade = code;
        }
        return *homeMade;
    }
    QString volume(const QString& topdir, QString* why)
    {
        auto it = volumes.constFind(topdir);
        if (it == volumes.cend()) {
            QString volumeWhy;
            const QString trash = volumeFolder(topdir, true, &volumeWhy);
            it = volumes.insert(topdir, {trash, volumeWhy});
        }
        if (why)
            *why = it->second;
        return it->first;
    }
};

// An item to go to the Trash, as found: its full path (its folder's links
// resolved, not its own) and what it is.
struct Located {
    QString item;
    struct stat itemStat {};
    QString topdir; // the mount point of its file system
};

bool locate(const QString& path, Places& places, Located* out, QString* why)
{
    if (path.isEmpty())
        return fail(why, QStringLiteral("No file was named to move to the Trash."));
    const QString given = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    struct stat itemStat {};
    if (::lstat(native(given).constData(), &itemStat) != 0)
        return fail(why, quoted(given) + QStringLiteral(" couldn't be moved to the Trash: ")
                             + SafeMove::describe(errno) + QLatin1Char('.'));
    // The item itself is not followed (a link goes as a link); its folder is.
    const QString folder = places.realFolder(QFileInfo(given).path());
    const QString name = QFileInfo(given).fileName();
    if (folder.isEmpty() || name.isEmpty())
        return fail(why, quoted(given) + QStringLiteral(" can't be moved to the Trash."));
    const QString item = folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;

    const QString topdir = places.topdir(folder, itemStat.st_dev);
    for (const QString& trash : {places.home, places.homeReal, topdir + QStringLiteral("/.Trash"),
                                 topdir + QStringLiteral("/.Trash-") + QString::number(::getuid())}) {
        if (FolderScope::contains(item, trash))
            return fail(why, quoted(item) + QStringLiteral(" holds the Trash, so it can't be moved there."));
        if (FolderScope::contains(trash, item))
            return fail(why, quoted(item) + QStringLiteral(" is in the Trash already."));
    }
    *out = {item, itemStat, topdir};
    return true;
}

// Picks the Trash for a located item and hands it to `into`: the home Trash
// for what is on its file system, else the drive's own, never a copy to
// another drive.
Step toTrash(const Located& l, Places& places, const std::function<Step(const Target&)>& into, QString* why)
{
    if (places.homeDevice == l.itemStat.st_dev) {
        if (const int code = places.makeHome()) {
            fail(why, quoted(l.item) + QStringLiteral(" couldn't be moved to the Trash: the Trash folder ")
                          + places.home + QStringLiteral(" couldn't be made (") + SafeMove::describe(code)
                          + QStringLiteral(")."));
            return Step::failed;
        }
        const Step step = into({places.home, {}});
        if (step != Step::crossDevice)
            return step; // else another mount of the same file system: its own Trash below
    }

    QString volumeWhy;
    const QString trash = places.volume(l.topdir, &volumeWhy);
    if (trash.isEmpty()) {
        fail(why, quoted(l.item) + QStringLiteral(" couldn't be moved to the Trash. ") + volumeWhy);
        return Step::failed;
    }
    const Step step = into({trash, l.topdir});
    if (step == Step::crossDevice)
        fail(why, quoted(l.item) + QStringLiteral(" couldn't be moved to the Trash: the Trash of its drive ") + trash
                      + QStringLiteral(" is on another drive, and the item isn't copied there."));
    return step;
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
    Places places;
    Located l;
    if (!locate(path, places, &l, why))
        return false;
    const auto into = [&](const Target& target) { return moveInto(target, l.item, l.itemStat, location, why); };
    return toTrash(l, places, into, why) == Step::moved;
}

struct Batch::Entry {
    Claim claim;
    QString trash;        // the Trash folder the record is in
    bool claimed = false; // its record is written (and, after the constructor, durable)
    QMutex lock;          // one move at a time
    bool settled = false; // moved, or its record taken back
};

Batch::Batch(const QStringList& paths)
{
    Places places;
    QHash<QString, QList<Entry*>> byTrash;
    m_entries.reserve(size_t(paths.size()));
    for (const QString& path : paths) {
        if (m_byPath.contains(path))
            continue;
        auto entry = std::make_unique<Entry>();
        Located l;
        if (locate(path, places, &l, nullptr)) {
            const auto into = [&](const Target& target) {
                const Step step = claimRecord(target, l.item, l.itemStat, false, 1, &entry->claim, nullptr);
                if (step == Step::moved)
                    entry->trash = target.trash;
                return step;
            };
            entry->claimed = toTrash(l, places, into, nullptr) == Step::moved;
        }
        if (entry->claimed)
            byTrash[entry->trash] << entry.get();
        m_byPath.insert(path, entry.get());
        m_entries.push_back(std::move(entry));
    }
    // Every record on the disk before any item moves: the file system of
    // each Trash synced once; where that can't be done, each record itself.
    for (auto it = byTrash.cbegin(); it != byTrash.cend(); ++it) {
        const int dir = ::open(native(it.key() + QStringLiteral("/info")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = dir >= 0 && ::syncfs(dir) == 0;
        if (dir >= 0)
            ::close(dir);
        if (synced)
            continue;
        for (Entry* e : it.value()) {
            const int fd = ::open(e->claim.infoFile.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            const bool durable = fd >= 0 && ::fsync(fd) == 0;
            if (fd >= 0)
                ::close(fd);
            if (!durable) {
                ::unlink(e->claim.infoFile.constData());
                e->claimed = false;
            }
        }
    }
}

Batch::~Batch()
{
    for (const std::unique_ptr<Entry>& e : m_entries)
        if (e->claimed && !e->settled)
            ::unlink(e->claim.infoFile.constData());
}

bool Batch::move(const QString& path, QString* location, QString* why)
{
    Entry* e = m_byPath.value(path);
    if (!e)
        return moveItem(path, location, why);
    QMutexLocker locked(&e->lock);
    if (e->settled || !e->claimed) {
        e->settled = true;
        return moveItem(path, location, why);
    }
    e->settled = true;
    const Step step = place(e->claim, location, why);
    if (step == Step::moved)
        return true;
    // Its record is taken back; a name taken meanwhile or another mount
    // of the drive: the one-at-a-time way finds where it goes.
    if (step == Step::taken || step == Step::crossDevice)
        return moveItem(path, location, why);
    return false;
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
