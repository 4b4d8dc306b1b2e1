/*
 * Lists the direct entries of application folders as rows with their size, and sorts such rows.
 * Rows of one folder are appended to the caller's list, so sorting belongs after the last folder
 * when the order is to span them all.
 */
#include "Model/Cleanup/AppsList.h"

#include "Model/Cleanup/DiskFacts.h"
#include "Model/Models/KeyedSort.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>

namespace AppsList {

QStringList folders(const QString& home)
{
    return {QStringLiteral("/opt"),
            home + QStringLiteral("/Applications"),
            QStringLiteral("/var/lib/flatpak/app"),
            home + QStringLiteral("/.local/share/flatpak/app"),
            home + QStringLiteral("/.var/app"),
            QStringLiteral("/snap"),
            home + QStringLiteral("/.local/share"),
            home + QStringLiteral("/.config"),
            home + QStringLiteral("/.cache")};
}

// False means the folder is missing or unreadable and `out` is untouched; true can still mean that
// no entry was large enough.
bool rowsOf(const QString& folder, qint64 minBytes, QList<ScannedFile>& out)
{
    QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        return false;
    const QFileInfoList items =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort);
    const double now = double(QDateTime::currentSecsSinceEpoch());
    for (const QFileInfo& info : items) {
        if (info.fileName().startsWith(QLatin1Char('.')))
            continue;
        const QString path = info.absoluteFilePath();
        qint64 size = 0;
        // A real folder counts with its contents, a link or file by itself. Without a size the
        // entry stays at 0 and is dropped below.
        if (info.isDir() && !info.isSymLink()) {
            size = DiskFacts::folderStatsOnDisk(path).bytes;
        } else if (const auto s = DiskFacts::itemSize(path)) {
            size = s->allocated > 0 ? s->allocated : s->logical;
        }
        // The second test still drops empty entries when `minBytes` is 0.
        if (size < minBytes || size <= 0)
            continue;
        ScannedFile row;
        // Hashed from the path, not an index row id; the mask clears the top bit so the id is
        // never negative.
        row.id = qint64(std::hash<std::string>{}(QFile::encodeName(path).toStdString()) & 0x7fffffffffffffffULL);
        row.name = info.fileName();
        row.path = path;
        row.ext = info.suffix().toLower();
        row.group = QString::fromLatin1(kGroup);
        row.size = size;
        struct stat st {};
        // lstat reads a link's own times, not its target's.
        const bool statted = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
        row.modified = statted ? double(st.st_mtim.tv_sec) : now;
        // An access time of 0 falls back to the modification time. If lstat fails, 0 sorts the row
        // first under leastUsed, while `now` above puts it late under oldest.
        row.accessed = statted ? double(st.st_atim.tv_sec > 0 ? st.st_atim.tv_sec : st.st_mtim.tv_sec) : 0;
        row.isPackage = info.suffix() == QLatin1String("app");
        row.isDir = true;
        out << row;
    }
    return true;
}

void sortRows(QList<ScannedFile>& rows, CleanupSort sort)
{
    switch (sort) {
    case CleanupSort::largest:
        keyedSort(rows, [](const ScannedFile& f) { return f.size; }, std::greater<qint64>());
        return;
    case CleanupSort::oldest:
        keyedSort(rows, [](const ScannedFile& f) { return f.modified; }, std::less<double>());
        return;
    case CleanupSort::leastUsed:
        keyedSort(rows, [](const ScannedFile& f) { return f.accessed; }, std::less<double>());
        return;
    }
}

} // namespace AppsList
