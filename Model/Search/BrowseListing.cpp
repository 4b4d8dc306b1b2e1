/*
 * Joins two views of one folder by path: the rows the store has for it and the names the disk
 * reports. The disk decides what appears in `entries`; the store replaces a bare disk row with its
 * own richer one where the paths match. An indexed child that is gone from the disk can therefore
 * still be in `indexedChildren` without being in `entries`. Sizing a folder is a separate walk
 * that blocks until it is done, and the two skip checks let a caller decide beforehand whether to
 * start it.
 */
#include "Model/Search/BrowseListing.h"

#include "Model/Models/TypeGroups.h"
#include "Model/Search/NameCollation.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/FolderScope.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

#include <algorithm>

namespace BrowseListing {
namespace {

// Passed to both store queries, so child rows and folder totals are bounded alike, whatever `cap`
// the caller chose.
constexpr int kStoreCap = 4000;

ScannedFile fromDisk(const QString& folder, const QString& name)
{
    ScannedFile f;
    f.name = name;
    f.path = folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
    const QFileInfo followed(f.path);
    // Follows links, unlike the `lstat` below: a link to a folder is listed as a folder, but with
    // the link's own size and time.
    f.isDir = followed.isDir();
    if (!f.isDir) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        // A dot in first place starts no extension. "a.tar.GZ" gives "gz", ".conf" and "name."
        // give none, and without one the group keeps its default.
        f.ext = dot > 0 ? name.mid(dot + 1).toLower() : QString();
        if (!f.ext.isEmpty())
            f.group = TypeGroups::group(f.ext);
    }
    // Size and time of the item itself, not of a link's target.
    struct stat st {};
    if (::lstat(QFile::encodeName(f.path).constData(), &st) == 0) {
        f.size = qint64(st.st_size);
        f.modified = double(st.st_mtime);
    } else {
        // The item can go between the listing and this call; it then keeps the default size and
        // counts as modified now.
        f.modified = double(QDateTime::currentSecsSinceEpoch());
    }
    return f;
}

} // namespace

Listing listBrowseEntries(const QString& path, SQLiteStore& store, int cap)
{
    Listing out;
    for (ScannedFile& f : store.directChildren(path, kStoreCap))
        out.indexedChildren << std::move(f);

    QHash<QString, BrowseDirectoryFacts> facts;
    // A folder the index counts no files in gets no total here, so its size stays unknown instead
    // of reading as zero.
    for (const DirChild& c : store.directoryChildren(path, kStoreCap, 0))
        if (c.isDir && c.fileCount > 0)
            facts.insert(c.path, BrowseDirectoryFacts{c.bytes, c.fileCount});
    QHash<QString, ScannedFile> indexed;
    for (const ScannedFile& f : out.indexedChildren)
        indexed.insert(f.path, f);

    QDir dir(path);
    // An unreadable or missing folder still returns the indexed children gathered above, with no
    // entries and `truncated` false.
    if (!QFileInfo(path).isDir() || !dir.isReadable())
        return out;
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Unsorted);
    QList<BrowseEntry> entries;
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        // Must be built just as `fromDisk` builds it, since this string is the key into the index
        // rows; below "/" it gives "/etc", not "//etc".
        const QString child = path.endsWith(QLatin1Char('/')) ? path + name : path + QLatin1Char('/') + name;
        BrowseEntry e;
        if (auto it = indexed.constFind(child); it != indexed.cend()) {
            e.file = *it;
            e.indexed = true;
            if (auto ft = facts.constFind(child); ft != facts.cend())
                e.directoryFacts = *ft;
        } else {
            e.file = fromDisk(path, name);
        }
        entries << e;
    }

    const QCollator collator = nameCollator();
    // Sort keys computed once: folder flag and collation key.
    struct Keyed {
        bool isDir;
        QCollatorSortKey key;
        qsizetype pos;
    };
    std::vector<Keyed> keys;
    keys.reserve(size_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i)
        keys.push_back({entries[i].file.isDir, collator.sortKey(entries[i].file.name), i});
    // Folders come before files, and names that collate as equal keep the order the disk gave
    // them. Only the keys are moved; `pos` leads back to the entry.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        if (a.isDir != b.isDir)
            return a.isDir;
        return a.key.compare(b.key) < 0;
    });
    // Cut after sorting, so the rows kept are the first in display order. With 1600 children and a
    // cap of 1500, 1500 stay and `truncated` is set; a negative cap counts as 0.
    const qsizetype n = std::min<qsizetype>(qsizetype(keys.size()), std::max(cap, 0));
    out.truncated = qsizetype(keys.size()) > n;
    for (qsizetype i = 0; i < n; ++i)
        out.entries << entries[keys[size_t(i)].pos];
    return out;
}

BrowseDirectoryFacts folderStatsOnDisk(const QString& folder)
{
    BrowseDirectoryFacts facts;
    if (!QFileInfo(folder).isDir())
        return facts;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories); // hidden items are left out, links not followed
    while (it.hasNext()) {
        const QString p = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(p).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        facts.fileCount += 1;
        // `st_blocks` counts units of 512 bytes: a 100-byte file holding 8 blocks adds 4096. A
        // file with no blocks of its own adds its apparent size.
        facts.bytes += st.st_blocks > 0 ? qint64(st.st_blocks) * 512 : qint64(st.st_size);
    }
    return facts;
}

bool skipEagerSize(const QString& path)
{
    static const QStringList areas = {
        QStringLiteral("/proc"), QStringLiteral("/sys"),     QStringLiteral("/dev"),   QStringLiteral("/run"),
        QStringLiteral("/boot"), QStringLiteral("/usr"),     QStringLiteral("/etc"),   QStringLiteral("/var/lib"),
        QStringLiteral("/snap"), QStringLiteral("/tmp"),     QStringLiteral("/bin"),   QStringLiteral("/sbin"),
        QStringLiteral("/lib"),  QStringLiteral("/lib64"),   QStringLiteral("/opt"),   QStringLiteral("/media"),
        QStringLiteral("/mnt"),  QStringLiteral("/lost+found")};
    return std::any_of(areas.begin(), areas.end(), [&](const QString& a) {
        return FolderScope::contains(a, path);
    });
}

} // namespace BrowseListing

namespace BrowseListing {

bool skipEagerSize(const QString& path, const QList<MountTable::Mount>& mounts)
{
    if (skipEagerSize(path))
        return true;
    // A path no mount is found for counts as local and may be sized.
    const MountTable::Mount* m = MountTable::mountFor(mounts, path);
    return m && MountTable::isRemoteOrFuse(m->fsType);
}

} // namespace BrowseListing
