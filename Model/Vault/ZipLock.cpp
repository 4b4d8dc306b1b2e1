#include "Model/Vault/ZipLock.h"

#include "Model/Drive/KorvaneArchive.h"
#include "Platform/Log.h"
#include "Platform/SafeMove.h"
#include "Platform/Leftovers.h"
#include "Platform/Media/ZipOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace VidaverEraru {
namespace {

struct ReadFree {
    void operator()(struct archive* a) const { archive_read_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using Reader = std::unique_ptr<struct archive, ReadFree>;
using Entry = std::unique_ptr<archive_entry, EntryFree>;

bool lstatPath(const QString& path, struct stat& st)
{
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool taken(const QString& path)
{
    struct stat st {};
    return lstatPath(path, st);
}

// A file or folder (identified by device and inode) the walk leaves out: the
// zip being written, and the one it replaces, when they lie inside an item.
struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    bool set = false;
    bool is(const struct stat& st) const { return set && st.st_dev == dev && st.st_ino == ino; }
};

// One entry to write: its path in the zip and the item it comes from.
struct Planned {
    QString entry;
    QString source;
    bool folder = false;
};

// The entries of every item, each item under its own name. Where a later item
// gives an entry path already planned, its entry takes that place; a later
// non-folder also drops what an earlier folder of that path held.
class Plan {
public:
    Plan(QList<Identity> skip) : m_skip(std::move(skip)) {}

    bool addItem(const QString& parent, const QString& name)
    {
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
            || name.contains(QLatin1Char('/')))
            return fail(QStringLiteral("“%1” is not a name inside a folder").arg(name));
        return walk(QDir(parent).filePath(name), name);
    }

    QList<Planned> entries() const
    {
        QList<Planned> out;
        for (const Planned& p : m_entries)
            if (!p.entry.isEmpty())
                out << p;
        return out;
    }

    QString error;

private:
    bool walk(const QString& path, const QString& entry)
    {
        struct stat st {};
        if (!lstatPath(path, st))
            return fail(QStringLiteral("“%1” can't be read: %2").arg(path, SafeMove::describe(errno)));
        for (const Identity& id : m_skip)
            if (id.is(st))
                return true;
        const bool folder = S_ISDIR(st.st_mode);
        // Devices, pipes and sockets hold no content to keep.
        if (!folder && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return true;
        put({entry, path, folder});
        if (!folder)
            return true;
        const QStringList children = QDir(path).entryList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& child : children)
            if (!walk(path + QLatin1Char('/') + child, entry + QLatin1Char('/') + child))
                return false;
        return true;
    }

    void put(const Planned& p)
    {
        if (!p.folder) {
            // What an earlier folder of this path held goes with it.
            const QString below = p.entry + QLatin1Char('/');
            for (auto it = m_index.begin(); it != m_index.end();) {
                if (it.key().startsWith(below)) {
                    m_entries[it.value()].entry.clear();
                    it = m_index.erase(it);
                } else {
                    ++it;
                }
            }
        }
        const auto at = m_index.constFind(p.entry);
        if (at != m_index.constEnd()) {
            m_entries[*at] = p;
            return;
        }
        m_index.insert(p.entry, m_entries.size());
        m_entries << p;
    }

    bool fail(const QString& message)
    {
        error = message;
        return false;
    }

    QList<Identity> m_skip;
    QList<Planned> m_entries;
    QHash<QString, qsizetype> m_index;
};

QString libraryError(struct archive* a, const QString& fallback)
{
    const char* s = archive_error_string(a);
    return s ? QString::fromUtf8(s) : fallback;
}

enum class Placing { noReplace, replace };

// Writes the items into a hidden file beside `to`, then puts it at `to`. With
// a password every entry carries the traditional zip encryption, the one
// every unzip tool knows; it is weak, and kept for that reach.
bool writeZip(const QList<QPair<QString, QString>>& items, const QString& password, const QString& to,
              Placing placing)
{
    auto failed = [](const QString& message) {
        Log::write(QStringLiteral("Password zip: not written: ") + message);
        return false;
    };
    if (items.isEmpty())
        return failed(QStringLiteral("nothing to put in the zip"));
    const QString target = QFileInfo(to).absoluteFilePath();
    struct stat old {};
    const bool replacing = lstatPath(target, old);
    if (replacing && placing == Placing::noReplace)
        return failed(QStringLiteral("%1 is taken").arg(target));

    ZipOutput zip(QFileInfo(target).absolutePath(), password);
    if (!zip.isOpen())
        return failed(zip.error());
    QList<Identity> skip;
    if (struct stat own {}; lstatPath(zip.scratchPath(), own))
        skip << Identity{own.st_dev, own.st_ino, true};
    if (replacing)
        skip << Identity{old.st_dev, old.st_ino, true};
    Plan plan(skip);
    for (const auto& [parent, name] : items)
        if (!plan.addItem(parent, name))
            return failed(plan.error);
    for (const Planned& p : plan.entries())
        if (!zip.add(p.source, p.entry))
            return failed(zip.error());
    if (!zip.finish())
        return failed(zip.error());

    const QString tempPath = zip.scratchPath();
    if (placing == Placing::noReplace) {
        int error = 0;
        if (!SafeMove::move(tempPath, target, &error))
            return failed(target + QStringLiteral(": ") + SafeMove::describe(error));
        zip.release();
        return true;
    }
    // The finished zip takes the place of whatever file was there, in one step.
    if (::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(target).constData()) != 0)
        return failed(target + QStringLiteral(": ") + SafeMove::describe(errno));
    zip.release();
    return true;
}

// The base of an item's zip name: a folder's whole name, else the name less
// its last extension (a leading dot starts none).
QString zipBase(const QString& item)
{
    const QFileInfo info(item);
    const QString name = info.fileName();
    struct stat st {};
    if (lstatPath(item, st) && S_ISDIR(st.st_mode))
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// Unpacks every entry of the open archive into the empty folder `work`;
// refuses (false) a member that could reach outside it, a link, a device or a
// second copy of a name, and an entry that does not decrypt.
bool unpackInto(struct archive* a, const QString& work, QString& error)
{
    const QDir root(work);
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF)
            return true;
        if (r != ARCHIVE_OK) {
            error = libraryError(a, QStringLiteral("the zip could not be read"));
            return false;
        }
        const char* utf8 = archive_entry_pathname_utf8(entry);
        QString name = utf8 ? QString::fromUtf8(utf8) : QFile::decodeName(archive_entry_pathname(entry));
        while (name.endsWith(QLatin1Char('/')))
            name.chop(1);
        const mode_t type = archive_entry_filetype(entry);
        if (!KorvaneArchive::safeMemberPath(name)) {
            error = QStringLiteral("a member reaches outside the folder (%1)").arg(name);
            return false;
        }
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
            error = QStringLiteral("a member is a link or a special file (%1)").arg(name);
            return false;
        }
        const QString path = root.filePath(name);
        if (type == AE_IFDIR) {
            if (!QDir().mkpath(path)) {
                error = QStringLiteral("%1 could not be made").arg(name);
                return false;
            }
            continue;
        }
        const QString parent = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(parent)) {
            error = QStringLiteral("the folder of %1 could not be made").arg(name);
            return false;
        }
        // Only folders of our own exist in the work folder, so nothing here
        // leads out of it; O_EXCL refuses a name given twice.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0600);
        if (fd < 0) {
            error = QStringLiteral("%1: %2").arg(name, SafeMove::describe(errno));
            return false;
        }
        bool ok = true;
        char buffer[1 << 16];
        for (;;) {
            const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
            if (n == 0)
                break;
            if (n < 0) {
                error = libraryError(a, QStringLiteral("%1 could not be read").arg(name));
                ok = false;
                break;
            }
            for (la_ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(fd, buffer + done, size_t(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0) {
                    error = QStringLiteral("%1: %2").arg(name, SafeMove::describe(errno));
                    ok = false;
                    break;
                }
                done += w;
            }
            if (!ok)
                break;
        }
        if (ok) {
            ::fchmod(fd, (archive_entry_perm(entry) & 0777) | 0600);
            if (archive_entry_mtime_is_set(entry)) {
                const struct timespec times[2] = {{0, UTIME_OMIT},
                                                  {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
                ::futimens(fd, times);
            }
        }
        ::close(fd);
        if (!ok)
            return false;
    }
}

} // namespace

QString uniqueZipURL(const QString& item)
{
    return uniqueZipURL(item, QFileInfo(item).absolutePath());
}

QString uniqueZipURL(const QString& item, const QString& folder)
{
    const QString base = zipBase(QDir::cleanPath(item));
    const QDir dir(folder);
    QString candidate = dir.filePath(base + QStringLiteral(".zip"));
    for (int n = 2; taken(candidate); ++n)
        candidate = dir.filePath(base + QLatin1Char(' ') + QString::number(n) + QStringLiteral(".zip"));
    return candidate;
}

bool zipLock(const QString& parent, const QString& name, const QString& password, const QString& to)
{
    if (password.isEmpty())
        return false;
    return writeZip({{parent, name}}, password, to, Placing::noReplace);
}

bool zipItems(const QList<QPair<QString, QString>>& items, const std::optional<QString>& password, const QString& to)
{
    return writeZip(items, password.value_or(QString()), to, Placing::replace);
}

bool unzipLock(const QString& path, const QString& password, const QString& to)
{
    auto failed = [](const QString& message) {
        Log::write(QStringLiteral("Password zip: not unpacked: ") + message);
        return false;
    };
    if (!QFileInfo(path).isFile())
        return failed(QStringLiteral("%1 is missing").arg(path));
    // A destination made here goes again when nothing could be put in it.
    const QFileInfo destination(to);
    const bool made = !destination.exists() && !destination.isSymLink() && QDir().mkdir(to);
    std::optional<Leftovers::ScratchFolder> work;
    auto undo = [&](const QString& message) {
        if (work)
            work->remove();
        if (made)
            QDir().rmdir(to);
        return failed(message);
    };
    if (!QFileInfo(to).isDir())
        return undo(QStringLiteral("%1 is not a folder").arg(to));

    work.emplace(QDir(to).filePath(QStringLiteral(".korvane-unzip-XXXXXX")));
    if (!work->isValid())
        return undo(QStringLiteral("no work folder in %1").arg(to));
    {
        Reader a(archive_read_new());
        archive_read_support_format_zip(a.get());
        if (!password.isEmpty())
            archive_read_add_passphrase(a.get(), password.toUtf8().constData());
        if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 1 << 16) != ARCHIVE_OK)
            return undo(libraryError(a.get(), QStringLiteral("the zip could not be opened")));
        QString error;
        if (!unpackInto(a.get(), work->path(), error))
            return undo(error);
    }
    KorvaneArchive::Extraction placed;
    KorvaneArchive::placeExtracted(work->path(), to, placed);
    if (!placed.keptWorkFolder.isEmpty())
        work->setAutoRemove(false);
    if (!placed.error.isEmpty())
        return failed(placed.error);
    return true;
}

} // namespace VidaverEraru
