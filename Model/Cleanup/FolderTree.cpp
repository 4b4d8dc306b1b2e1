/*
 * Turns index figures, mounted volumes and disk listings into the rows of the folder-size tree.
 * The top level comes from roots(), which places the selected sources before the volumes and then
 * sorts them together; a folder's rows come from mergeChildren(), which keeps the index's rows and
 * appends what only the disk holds. page() expects a list already in display order, since it cuts
 * the tail off and sums it into one row. That row's path carries a suffix that folderOfMore()
 * strips again to find the folder. No state is kept between calls, so what is expanded or shown is
 * passed in.
 */
#include "Model/Cleanup/FolderTree.h"

#include "Model/Cleanup/DiskFacts.h"
#include "Model/Models/KeyedSort.h"
#include "Model/Models/Format.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace FolderTree {

// The control character keeps this apart from the path of any ordinarily named entry. page()
// appends it and folderOfMore() tests for it, so both must go through this function.
QString moreSuffix() { return QStringLiteral("/") + QChar(0x0001) + QStringLiteral("more"); }

std::optional<QString> folderOfMore(const QString& path)
{
    if (!path.endsWith(moreSuffix()))
        return std::nullopt;
    // The summary row of "/" has a path starting with two slashes, so chopping leaves "/"; only a
    // bare suffix leaves nothing, and that is read as the root too.
    QString folder = path.chopped(moreSuffix().size());
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

void sortChildren(QList<DirChild>& children, bool byGrowth)
{
    // Rows sorted where they were read are left as they are: sorting would
    // copy a list shared with the rows read ahead.
    const auto before = [byGrowth](const DirChild& a, const DirChild& b) {
        // Pairs compare by their first value, so by growth (5, 10) goes before (3, 900), and size
        // only settles equal growth.
        return byGrowth ? std::pair(a.recentBytes, a.bytes) > std::pair(b.recentBytes, b.bytes) : a.bytes > b.bytes;
    };
    // Constant iterators let the check run without detaching the shared list.
    if (std::is_sorted(children.cbegin(), children.cend(), before))
        return;
    if (byGrowth)
        keyedSort(children, [](const DirChild& c) { return std::pair(c.recentBytes, c.bytes); },
                  std::greater<std::pair<qint64, qint64>>());
    else
        keyedSort(children, [](const DirChild& c) { return c.bytes; }, std::greater<qint64>());
}

QList<DirChild> page(const QString& folder, const QList<DirChild>& sorted, int shown)
{
    // With nothing hidden the list is returned as it is, without a summary row.
    if (shown >= sorted.size())
        return sorted;
    QList<DirChild> out = sorted.mid(0, shown);
    DirChild more;
    const qsizetype hidden = sorted.size() - shown;
    for (qsizetype i = shown; i < sorted.size(); ++i) {
        more.bytes += sorted[i].bytes;
        more.fileCount += sorted[i].fileCount;
        more.recentBytes += sorted[i].recentBytes;
    }
    // With 25 children and 8 shown this reads "+17 smaller · show 10 more"; with 18 shown, 7 are
    // hidden and it offers just those 7.
    more.name = QStringLiteral("+") + groupedNumber(hidden) + QStringLiteral(" smaller · show ")
        + QString::number(std::min<qsizetype>(kPageSize, hidden)) + QStringLiteral(" more");
    more.path = folder + moreSuffix();
    more.isDir = false;
    more.isMore = true;
    more.indexed = true;
    out << more;
    return out;
}

bool isBelow(const QString& folder, const QString& path)
{
    if (folder == QLatin1String("/"))
        return path != folder && path.startsWith(QLatin1Char('/'));
    // The added slash keeps siblings apart: "/data/ab" is not below "/data/a". The root is handled
    // above because adding a slash to it would give "//".
    return path.startsWith(folder + QLatin1Char('/'));
}

QSet<QString> collapse(const QSet<QString>& expanded, const QString& path)
{
    QSet<QString> kept;
    // Folders expanded inside the collapsed one are dropped as well, so they are closed when it is
    // opened again. Collapsing "/a" in {"/a", "/a/b", "/ab"} leaves "/ab".
    for (const QString& p : expanded)
        if (p != path && !isBelow(path, p))
            kept.insert(p);
    return kept;
}

QList<Volume> mountedVolumes()
{
    static const QSet<QByteArray> pseudo = {"proc", "sysfs", "tmpfs", "devtmpfs", "devpts", "overlay", "squashfs",
                                            "cgroup", "cgroup2", "securityfs", "pstore", "debugfs", "tracefs",
                                            "configfs", "fusectl", "mqueue", "hugetlbfs", "bpf", "autofs",
                                            "binfmt_misc", "ramfs", "nsfs", "efivarfs", "rpc_pipefs"};
    QList<Volume> out;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady())
            continue;
        if (pseudo.contains(s.fileSystemType()) || s.rootPath().startsWith(QLatin1String("/snap/")))
            continue;
        const QString root = s.rootPath();
        if (root.startsWith(QLatin1String("/proc")) || root.startsWith(QLatin1String("/sys"))
            || root.startsWith(QLatin1String("/dev")) || root.startsWith(QLatin1String("/run/user")))
            continue;
        Volume v;
        v.path = root;
        // Without a label the name stays unset, which lets roots() choose one.
        if (!s.name().isEmpty())
            v.name = s.name();
        v.total = s.bytesTotal();
        v.available = s.bytesAvailable();
        v.browsable = true;
        out << v;
    }
    return out;
}

QString systemDiskLabel() { return QStringLiteral("System disk"); }

QList<DirChild> roots(const QList<SuggestedRoot>& sources, const QMap<QString, qint64>& bytes,
                      const QMap<QString, qint64>& counts, const QMap<QString, qint64>& recent,
                      const QList<Volume>& volumes, bool byGrowth, const std::function<bool(const QString&)>& onDisk)
{
    // Shared by both loops: a path listed as a source is not repeated as a volume, and the
    // source's row with its index figures wins.
    QSet<QString> used;
    QList<DirChild> out;
    for (const SuggestedRoot& r : sources) {
        if (!r.selected)
            continue;
        const QString path = r.url ? r.url->path() : r.path;
        if (path.isEmpty() || used.contains(path))
            continue;
        // The disk is asked last, and only about a source with neither bytes nor files in the
        // index. A source left out here does not claim its path, so a volume mounted there can
        // still get a row.
        if (onDisk && bytes.value(path) <= 0 && counts.value(path) <= 0 && !onDisk(path))
            continue;
        used.insert(path);
        DirChild c;
        c.name = r.name.contains(QLatin1Char('/')) ? QFileInfo(path).fileName() : r.name;
        c.path = path;
        c.bytes = bytes.value(path);
        c.fileCount = counts.value(path);
        c.recentBytes = recent.value(path);
        c.isDir = true;
        c.indexed = true;
        out << c;
    }
    for (const Volume& v : volumes) {
        if (used.contains(v.path))
            continue;
        used.insert(v.path);
        // An unset flag counts as browsable.
        if (v.browsable && !*v.browsable)
            continue;
        DirChild c;
        // Used space is derived as total minus available: 500 and 120 give 380. Missing values
        // count as 0, and a negative difference is raised to 0.
        c.bytes = std::max<qint64>(0, v.total.value_or(0) - v.available.value_or(0));
        if (v.name)
            c.name = *v.name;
        else if (v.path == QLatin1String("/"))
            c.name = systemDiskLabel();
        else
            c.name = QFileInfo(v.path).fileName();
        c.path = v.path;
        c.isDir = true;
        c.indexed = false;
        out << c;
    }
    sortChildren(out, byGrowth);
    return out;
}

namespace {

// Whether `folder` is as `listing` saw it: one statx instead of a listing.
bool unchangedSince(const QByteArray& folder, const FolderListing& listing)
{
    // A folder modified this close to the scan could change again without its stored time moving.
    // For a scan at 1000, a time of 998 is refused (998 + 2 >= 1000) while 997 goes on to the
    // check below.
    if (listing.modified + kListingGranularity >= listing.listedAt)
        return false;
    struct statx st {};
    // Links are not followed, so a folder since replaced by a link fails the directory test and
    // gets listed afresh.
    if (::statx(AT_FDCWD, folder.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MTIME, &st) != 0
        || !(st.stx_mask & STATX_MTIME) || !S_ISDIR(st.stx_mode))
        return false;
    return qint64(st.stx_mtime.tv_sec) == listing.modified;
}

} // namespace

QList<DirChild> mergeChildren(const QString& folder, const QList<DirChild>& indexed, QStringList& toMeasure,
                              const FolderListing* listing, bool* listedOnDisk)
{
    // The index's rows as they are (shared, not copied), then the names the
    // disk holds beside them. A screen that opens thousands of folders looks
    // at every entry of each, so the listing comes straight from readdir
    // (no lookup of each entry's type and permissions, as QDir would make)
    // and each name is decoded into one buffer to be looked up, so that only
    // the few names the index does not hold cost a string of their own.
    QList<DirChild> out = indexed;
    const QByteArray encoded = QFile::encodeName(folder);
    const bool unchanged = listing && unchangedSince(encoded, *listing);
    if (listedOnDisk)
        *listedOnDisk = !unchanged;
    QStringList diskOnly;
    if (unchanged) {
        diskOnly = listing->emptyFolders;
    } else {
        // The views point into the names held by `indexed`, which must stay unmodified while the
        // set is in use.
        QSet<QStringView> known;
        known.reserve(indexed.size());
        for (const DirChild& c : indexed)
            known.insert(QStringView(c.name));
        // A folder that cannot be opened still shows its index rows.
        DIR* dir = ::opendir(encoded.constData());
        if (!dir)
            return out;
        QStringDecoder utf8(QStringDecoder::Utf8);
        QChar decoded[NAME_MAX + 1]; // UTF-16 never takes more units than UTF-8 takes bytes
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') // hidden entries, "." and ".."
                continue;
            const QByteArrayView bytes(entry->d_name, qsizetype(std::strlen(entry->d_name)));
            // Keeps a longer name from overrunning the fixed buffer.
            if (bytes.size() > NAME_MAX)
                continue;
            // A name ending in a broken sequence would otherwise affect the decoding of the next
            // one.
            utf8.resetState();
            const QStringView name(decoded, utf8.appendToBuffer(decoded, bytes) - decoded);
            // The buffer is overwritten by the next entry, so a name that is kept needs its own
            // copy.
            if (!known.contains(name))
                diskOnly << name.toString();
        }
        ::closedir(dir);
    }
    // By name, not in the listing's order (a hash order on most file
    // systems), so that a folder shows the same rows whether it was listed or not.
    std::sort(diskOnly.begin(), diskOnly.end());
    for (const QString& name : std::as_const(diskOnly)) {
        const QString path = folder == QLatin1String("/") ? QStringLiteral("/") + name : folder + QLatin1Char('/') + name;
        DirChild c;
        c.name = name;
        c.path = path;
        c.indexed = false;
        struct stat st {};
        // A link is looked at itself, so a link to a folder becomes a file row and is never queued
        // for measuring.
        const bool statted = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
        if (statted && S_ISDIR(st.st_mode)) {
            c.isDir = true;
            // A skipped folder still gets its row, only without being queued for a size.
            if (!DiskFacts::skipEagerSize(path))
                toMeasure << path;
        } else {
            c.fileCount = 1;
            // Space taken on disk is preferred, in units of 512 bytes: a 100-byte file holding 8
            // blocks counts as 4096. With no blocks allocated, the file's length is used.
            if (statted)
                c.bytes = st.st_blocks > 0 ? qint64(st.st_blocks) * 512 : qint64(st.st_size);
        }
        out << c;
    }
    return out;
}

} // namespace FolderTree
