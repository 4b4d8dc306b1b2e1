#include "Model/Engines/FolderTools.h"

#include "Model/Engines/FileLine.h"
#include "Model/Engines/ToolArgs.h"
#include "Model/Store/SQLiteStore.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace FolderTools {

namespace {

const QString kSep = QStringLiteral(" \u00B7 ");
const QString kNoChildFolders = QStringLiteral("No indexed child folders.");

QString path(const QJsonObject& args) { return ToolArgs::trimmed(args, QStringLiteral("path")).value_or(QString()); }

// The folder's own name for the activity line; the root keeps its slash.
QString lastComponent(const QString& folder)
{
    QString p = folder;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (p == QLatin1String("/"))
        return p;
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString num(qint64 n) { return QString::number(n); }

// "{name} · {n} files · {bytes} bytes", how both child-folder tools begin a line.
QString childHead(const DirChild& c)
{
    return c.name + kSep + num(c.fileCount) + QStringLiteral(" files") + kSep + num(c.bytes) + QStringLiteral(" bytes");
}

QString joinedOr(const QStringList& lines, const QString& none)
{
    return lines.isEmpty() ? none : lines.join(QLatin1Char('\n'));
}

// What stands for "before any date" when the calendar cannot count back
// (the first day of year 1, in seconds since 1970).
constexpr qint64 kDistantPast = -62135596800LL;

QDateTime recentWindowStart(const QDateTime& now)
{
    const QDateTime start = now.toLocalTime().addDays(-30);
    return start.isValid() ? start : QDateTime::fromSecsSinceEpoch(kDistantPast);
}

QDateTime staleCutoff(const QDateTime& now)
{
    const QDateTime cut = now.toLocalTime().addYears(-1);
    return cut.isValid() ? cut : QDateTime::fromSecsSinceEpoch(kDistantPast);
}

// Lower-cased extensions that count as installers in the clean-up analysis.
bool isInstaller(const ScannedFile& f)
{
    const QString ext = f.ext.toLower();
    return ext == QLatin1String("dmg") || ext == QLatin1String("pkg");
}

QString groupOf(const ScannedFile& f)
{
    if (f.group && !f.group->isEmpty())
        return *f.group;
    if (!f.ext.isEmpty())
        return f.ext.toUpper();
    return QStringLiteral("Other");
}

} // namespace

ToolAnswer folderInventory(SQLiteStore& store, const QJsonObject& args)
{
    const QString folder = path(args);
    if (folder.isEmpty())
        return {QStringLiteral("folder_inventory needs a path."), QStringLiteral("Empty folder inventory")};
    const SQLiteStore::FolderInventory inv = store.folderInventory(folder);
    return {QStringLiteral("FOLDER INVENTORY %1\nFolders: %2\nFiles: %3\nBytes: %4")
                .arg(folder, num(inv.folders), num(inv.files), num(inv.bytes)),
            QStringLiteral("Inventoried ") + lastComponent(folder)};
}

ToolAnswer listFolderChildren(SQLiteStore& store, const QJsonObject& args)
{
    const QString folder = path(args);
    if (folder.isEmpty())
        return {QStringLiteral("list_folder_children needs a path."), QStringLiteral("Empty folder breakdown")};
    const int limit = int(ToolArgs::clampedInteger(args, QStringLiteral("limit"), 100, 1, 2000));
    const QList<DirChild> children = store.assistantFolderListing(folder, limit);
    QStringList lines;
    for (const DirChild& c : children)
        lines << childHead(c) + kSep + c.path;
    return {joinedOr(lines, kNoChildFolders),
            QStringLiteral("Listed %1 child folders").arg(lines.size())};
}

ToolAnswer folderBreakdown(SQLiteStore& store, const QJsonObject& args)
{
    return folderBreakdownAt(store, args, QDateTime::currentDateTime());
}

ToolAnswer folderBreakdownAt(SQLiteStore& store, const QJsonObject& args, const QDateTime& now)
{
    const QString folder = path(args);
    if (folder.isEmpty())
        return {QStringLiteral("folder_breakdown needs a path."), QStringLiteral("Empty folder breakdown")};
    const QString sort = ToolArgs::trimmed(args, QStringLiteral("sort")).value_or(QStringLiteral("bytes"));
    const int limit = int(ToolArgs::clampedInteger(args, QStringLiteral("limit"), 100, 1, 2000));

    // The limit is the store's (largest by bytes, files and folders
    // together); only the folders among those are ranked.
    QList<DirChild> folders;
    for (const DirChild& c : store.directoryChildren(folder, limit, recentWindowStart(now).toSecsSinceEpoch()))
        if (c.isDir)
            folders << c;

    auto byKey = [&folders](auto key) {
        std::stable_sort(folders.begin(), folders.end(),
                         [&key](const DirChild& a, const DirChild& b) { return key(a) > key(b); });
    };
    if (sort == QLatin1String("count"))
        byKey([](const DirChild& c) { return c.fileCount; });
    else if (sort == QLatin1String("recent"))
        byKey([](const DirChild& c) { return c.recentBytes; });
    else
        byKey([](const DirChild& c) { return c.bytes; });

    QStringList lines;
    for (const DirChild& c : std::as_const(folders))
        lines << childHead(c) + kSep + QStringLiteral("recent ") + num(c.recentBytes) + QStringLiteral(" bytes")
                     + kSep + c.path;
    return {joinedOr(lines, kNoChildFolders),
            QStringLiteral("Ranked %1 child folders by %2").arg(lines.size()).arg(sort)};
}

ToolAnswer scopedFiles(SQLiteStore& store, const QJsonObject& args)
{
    return scopedFilesAt(store, args, QDateTime::currentDateTime());
}

ToolAnswer scopedFilesAt(SQLiteStore& store, const QJsonObject& args, const QDateTime& now)
{
    const QString folder = path(args);
    if (folder.isEmpty())
        return {QStringLiteral("scoped_files needs a path."), QStringLiteral("Empty scoped file query")};
    const QString mode = ToolArgs::trimmed(args, QStringLiteral("mode")).value_or(QStringLiteral("largest"));
    const int limit = int(ToolArgs::clampedInteger(args, QStringLiteral("limit"), 100, 1, 5000));

    std::vector<ScannedFile> files;
    if (mode == QLatin1String("stale"))
        files = store.scopedStaleFiles(folder, staleCutoff(now), limit);
    else if (mode == QLatin1String("duplicates"))
        files = store.scopedProbableDuplicateFiles(folder, limit);
    else
        files = store.scopedLargestFiles(folder, limit);

    QStringList lines;
    for (const ScannedFile& f : files)
        lines << FileLine::of(f);
    return {joinedOr(lines, QStringLiteral("No matching files.")),
            QStringLiteral("Found %1 %2 files in %3").arg(lines.size()).arg(mode, lastComponent(folder))};
}

ToolAnswer typeBreakdown(SQLiteStore& store, const QJsonObject& args)
{
    const QString folder = path(args);
    if (folder.isEmpty())
        return {QStringLiteral("type_breakdown needs a path."), QStringLiteral("Empty type breakdown")};
    QStringList lines;
    for (const AStat& s : store.typeBreakdown(folder))
        lines << s.name + kSep + num(s.count) + QStringLiteral(" files") + kSep + num(s.size) + QStringLiteral(" bytes");
    return {joinedOr(lines, QStringLiteral("No typed files.")),
            QStringLiteral("Grouped %1 file types in %2").arg(lines.size()).arg(lastComponent(folder))};
}

ToolAnswer analyzeFolder(SQLiteStore& store, const QJsonObject& args)
{
    return analyzeFolderAt(store, args, QDateTime::currentDateTime());
}

ToolAnswer analyzeFolderAt(SQLiteStore& store, const QJsonObject& args, const QDateTime& now)
{
    const QString folder = path(args);
    if (folder.isEmpty())
        return {QStringLiteral("analyze_folder needs an absolute folder path."), QStringLiteral("Empty folder analysis")};

    AssistantSearchFilters filters;
    filters.sourcePrefix = folder;
    filters.sort = AssistantSearchSort::newest;
    const std::vector<ScannedFile> files = store.assistantSearch(filters, 5000);
    if (files.empty())
        return {QStringLiteral("No indexed files found under %1.").arg(folder), QStringLiteral("Analyzed empty folder")};

    const double cutoff = double(staleCutoff(now).toSecsSinceEpoch());
    qint64 bytes = 0;
    qint64 old = 0;
    qint64 screenshots = 0;
    qint64 installers = 0;
    QHash<QString, qint64> groupCounts;
    QHash<QString, qint64> sameNameSize;
    for (const ScannedFile& f : files) {
        bytes += f.size;
        ++groupCounts[groupOf(f)];
        if (f.modified < cutoff)
            ++old;
        if (f.name.toLower().contains(QLatin1String("screenshot")))
            ++screenshots;
        if (isInstaller(f))
            ++installers;
        ++sameNameSize[f.name.toLower() + QLatin1Char('|') + num(f.size)];
    }
    qint64 duplicates = 0;
    for (qint64 k : std::as_const(sameNameSize))
        duplicates += k - 1;

    // Most files first; equal counts by name so the line reads the same each time.
    QList<std::pair<QString, qint64>> groups;
    for (auto it = groupCounts.cbegin(); it != groupCounts.cend(); ++it)
        groups.append({it.key(), it.value()});
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QStringList shown;
    for (qsizetype i = 0; i < groups.size() && i < 12; ++i)
        shown << groups[i].first + QStringLiteral(": ") + num(groups[i].second);

    const qint64 n = qint64(files.size());
    return {QStringLiteral("FOLDER ANALYSIS %1\nFiles: %2\nBytes: %3\nGroups: %4\nOlder than one year: %5\n"
                           "Screenshots: %6\nInstallers: %7\nProbable same-name/size duplicates: %8")
                .arg(folder, num(n), num(bytes), shown.join(QStringLiteral("; ")), num(old), num(screenshots),
                     num(installers), num(duplicates)),
            QStringLiteral("Analyzed %1 in %2").arg(n == 1 ? QStringLiteral("1 file") : QString::number(n) + QStringLiteral(" files"), lastComponent(folder))};
}

} // namespace FolderTools
