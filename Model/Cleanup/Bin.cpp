#include "Model/Cleanup/Bin.h"

#include "Platform/Desktop/Trash.h"
#include "Platform/MountTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Bin {

namespace {

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The .trashinfo beside a `files` entry: <trash>/info/<name>.trashinfo.
QString infoPathFor(const QString& entryPath)
{
    const QString files = entryPath.left(entryPath.lastIndexOf(QLatin1Char('/')));
    const QString trash = files.left(files.lastIndexOf(QLatin1Char('/')));
    const QString name = entryPath.mid(entryPath.lastIndexOf(QLatin1Char('/')) + 1);
    return trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
}

// DeletionDate of a .trashinfo (local time, no zone); invalid when absent.
QDateTime deletionDate(const QString& infoPath)
{
    QFile f(infoPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1String("DeletionDate="))) {
            QDateTime t = QDateTime::fromString(line.mid(13), Qt::ISODate);
            if (t.isValid())
                t.setTimeSpec(Qt::LocalTime);
            return t;
        }
    }
    return {};
}

// The size an item is shown with: what its content holds, as the file
// manager and every other list here show it (not the disk blocks it takes,
// which make a folder of small files look many times its size). A folder
// itself counts nothing; its contents count.
qint64 contentSizeOf(const struct stat& st) { return S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size); }

// Sum below a folder; each walked item takes one unit first, and the walk
// stops at once when the budget is used up.
qint64 walkSize(const QString& folder, int& budget)
{
    qint64 sum = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(native(folder), fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return -1;
    const fs::recursive_directory_iterator end;
    while (it != end) {
        if (budget <= 0) {
            budget = 0;
            break;
        }
        --budget;
        if (budget == 0)
            break;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0)
            sum += contentSizeOf(st);
        it.increment(ec);
        if (ec)
            ec.clear();
    }
    return sum;
}

} // namespace

QString homeTrash() { return Trash::homeFolder(); }

QStringList trashFolders()
{
    QStringList out{homeTrash()};
    const QString uid = QString::number(::getuid());
    for (const MountTable::Mount& m : MountTable::current()) {
        // The root's Trash is the home one; a network or FUSE mount could
        // hang a look at its folders.
        if (m.mountPoint == QLatin1String("/") || MountTable::isRemoteOrFuse(m.fsType))
            continue;
        // The user's folder in the administrator's shared .Trash (a sticky
        // real folder), and the user's own .Trash-$UID.
        QStringList candidates;
        struct stat st {};
        if (::lstat(native(m.mountPoint + QStringLiteral("/.Trash")).c_str(), &st) == 0 && S_ISDIR(st.st_mode)
            && (st.st_mode & S_ISVTX))
            candidates << m.mountPoint + QStringLiteral("/.Trash/") + uid;
        candidates << m.mountPoint + QStringLiteral("/.Trash-") + uid;
        for (const QString& t : candidates)
            if (QFileInfo(t + QStringLiteral("/files")).isDir() && !out.contains(t))
                out << t;
    }
    return out;
}

Listing list(const QStringList& trashFolders, int budget)
{
    Listing out;
    for (const QString& trash : trashFolders) {
        const QString files = trash + QStringLiteral("/files");
        std::error_code ec;
        fs::directory_iterator it(native(files), ec);
        if (ec) {
            std::error_code sec;
            if (fs::exists(fs::symlink_status(native(files), sec)))
                out.unreadable = true;
            continue;
        }
        for (const fs::directory_entry& e : it) {
            const std::string leaf = e.path().filename().string();
            if (leaf.empty() || leaf[0] == '.')
                continue;
            TrashEntry entry;
            entry.path = QFile::decodeName(QByteArray::fromStdString(e.path().string()));
            entry.name = QFile::decodeName(QByteArray::fromStdString(leaf));
            struct stat st {};
            const bool statted = ::lstat(e.path().c_str(), &st) == 0;
            entry.isDir = statted && S_ISDIR(st.st_mode);
            entry.size = statted ? contentSizeOf(st) : 0;
            if (entry.isDir && budget > 0) {
                const qint64 walked = walkSize(entry.path, budget);
                if (walked >= 0)
                    entry.size = walked;
            }
            const QDateTime deleted = deletionDate(infoPathFor(entry.path));
            if (deleted.isValid())
                entry.deleted = double(deleted.toSecsSinceEpoch());
            else if (statted)
                entry.deleted = double(st.st_mtim.tv_sec);
            out.entries << entry;
        }
    }
    std::stable_sort(out.entries.begin(), out.entries.end(),
                     [](const TrashEntry& a, const TrashEntry& b) { return a.size > b.size; });
    for (const TrashEntry& e : out.entries)
        out.bytes += e.size;
    return out;
}

Restored restore(const QString& entryPath)
{
    Restored r;
    const QString info = infoPathFor(entryPath);
    QString original;
    if (QFile f(info); f.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("Path="))
                original = QUrl::fromPercentEncoding(line.mid(5).trimmed());
    }
    if (original.isEmpty()) {
        r.reason = QStringLiteral("Its record of where it came from is missing.");
        return r;
    }
    if (!original.startsWith(QLatin1Char('/'))) {
        // A drive's Trash names places from the drive's top: <top>/.Trash-UID
        // or <top>/.Trash/UID.
        QString top = entryPath.left(entryPath.lastIndexOf(QLatin1Char('/'))); // …/files
        top = top.left(top.lastIndexOf(QLatin1Char('/')));                      // the Trash folder
        top = top.left(top.lastIndexOf(QLatin1Char('/')));
        if (top.endsWith(QStringLiteral("/.Trash")))
            top.chop(7);
        original = top + QLatin1Char('/') + original;
    }
    r.to = QDir::cleanPath(original);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(native(r.to), ec))) {
        r.reason = QStringLiteral("Something of that name is there now.");
        return r;
    }
    if (!QDir().mkpath(QFileInfo(r.to).absolutePath())) {
        r.reason = QStringLiteral("Its folder could not be made again.");
        return r;
    }
    fs::rename(native(entryPath), native(r.to), ec);
    if (ec) {
        r.reason = QStringLiteral("It could not be moved back.");
        return r;
    }
    QFile::remove(info);
    r.ok = true;
    return r;
}

int empty(const QList<TrashEntry>& entries)
{
    int failed = 0;
    for (const TrashEntry& e : entries) {
        std::error_code ec;
        // remove_all removes a link itself, never what it points to.
        fs::remove_all(native(e.path), ec);
        std::error_code sec;
        const bool stillThere = fs::exists(fs::symlink_status(native(e.path), sec)) || (sec && sec != std::errc::no_such_file_or_directory);
        if (ec || stillThere) {
            ++failed;
            continue;
        }
        QFile::remove(infoPathFor(e.path));
    }
    return failed;
}

} // namespace Bin
