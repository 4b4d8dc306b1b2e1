#include "Model/Cleanup/Bin.h"

#include "Platform/Desktop/Trash.h"
#include "Platform/MountTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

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

qint64 allocatedOf(const struct stat& st) { return st.st_blocks > 0 ? qint64(st.st_blocks) * 512 : 0; }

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
            sum += allocatedOf(st);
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
            entry.size = statted ? allocatedOf(st) : 0;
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
