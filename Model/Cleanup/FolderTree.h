// The folder-size tree's rules that need no state: the order of a folder's
// children, the visible page with its summary row ("+H smaller · show P
// more"), which paths lie below a folder, the root nodes from the sources
// and the mounted volumes, and one folder's children merged from the index
// and the disk. Pure functions except where a function says it reads the disk.
#pragma once

#include "Model/Models/DriveRecords.h"
#include "Model/Models/ScanRecords.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace FolderTree {

inline constexpr int kTopN = 8;
inline constexpr int kPageSize = 10;

// The six characters that end the path of a folder's summary row.
QString moreSuffix();
// The folder of a summary row's path; none for any other path.
std::optional<QString> folderOfMore(const QString& path);

// Largest first, stable; in growth order by 30-day growth first, then size.
void sortChildren(QList<DirChild>& children, bool byGrowth);
// The first `shown` children, then the summary row of the rest (when any).
QList<DirChild> page(const QString& folder, const QList<DirChild>& sorted, int shown);

// `path` lies below `folder` (every other path lies below "/").
bool isBelow(const QString& folder, const QString& path);
// `expanded` without `path` and every path below it.
QSet<QString> collapse(const QSet<QString>& expanded, const QString& path);

// A mounted volume as the tree shows it; a missing value is empty.
struct Volume {
    QString path;
    std::optional<QString> name;
    std::optional<qint64> total;
    std::optional<qint64> available;
    std::optional<bool> browsable;
};
// The mounted volumes worth showing (reads the mount table): no pseudo file
// systems (proc, sysfs, tmpfs, overlay, squashfs, snaps, ...) and none that
// is not ready.
QList<Volume> mountedVolumes();
// What the volume at "/" is called when it has no label.
QString systemDiskLabel();

// The root nodes: the selected sources with their index figures, then the
// volumes not already listed; sorted. With `onDisk`, a source of which the
// index holds nothing and whose folder `onDisk` does not find (it went to
// the Trash) is left out: there is nothing left of it to show. A source on
// a drive that is not mounted keeps its place while the index knows it.
QList<DirChild> roots(const QList<SuggestedRoot>& sources, const QMap<QString, qint64>& bytes,
                      const QMap<QString, qint64>& counts, const QMap<QString, qint64>& recent,
                      const QList<Volume>& volumes, bool byGrowth,
                      const std::function<bool(const QString&)>& onDisk = {});

// How far (seconds) a folder's modification time must lie before the start
// of the scan that listed it for the listing to stand for the folder until
// that time changes: the index keeps whole seconds, and some file systems
// keep modification times in steps of two.
inline constexpr qint64 kListingGranularity = 2;

// Children of `folder` from the index (by name, winning) and from the disk
// listing (reads the disk): the index's rows in their order, then the
// entries only the disk holds, by name. `toMeasure` receives the disk-only
// folders to size later, in that order, unless they are system areas.
// With `listing` (the folder as the last scan listed it whole), the folder
// is not listed when its modification time is still the one the scan saw
// and lies more than kListingGranularity before that scan began (a change
// after the scan's listing would have moved it): its entries on disk are
// then the index's rows and the listing's empty folders. `listedOnDisk`,
// when given, tells whether the disk was listed.
QList<DirChild> mergeChildren(const QString& folder, const QList<DirChild>& indexed, QStringList& toMeasure,
                              const FolderListing* listing = nullptr, bool* listedOnDisk = nullptr);

} // namespace FolderTree
