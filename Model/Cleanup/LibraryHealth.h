// What the library health screen writes: its title and subtitle, the three
// tiles, the rows of the space-by-type card and the reclaim card, for the
// whole library or for one source folder (the library scope). Pure functions
// of the published figures, so the screen only places them.
#pragma once

#include "Model/Models/CleanupRecords.h"

#include <QList>
#include <QString>

#include <optional>

namespace LibraryHealth {

// Files of this size or more count as large for "Could reclaim" (the
// clean-up list's "> 100 MB").
inline constexpr qint64 kLargeFile = 100000000;
// The type card lists this many types.
inline constexpr int kShownTypes = 8;

struct Inputs {
    std::optional<QString> scope;
    QString scopeName;
    qint64 libraryFiles = 0;
    qint64 libraryBytes = 0;
    std::optional<CleanupData> data; // the whole-library summary
    qint64 totalIndexed = 0;
    // The estimate of what clearing out large and duplicate files gives
    // back, for the scope shown; none while it is being worked out.
    std::optional<qint64> reclaimable;
};

struct Tile {
    QString key;
    QString value;
    QString note;
    bool operator==(const Tile&) const = default;
};
QList<Tile> tiles(const Inputs& in);

QString title(const Inputs& in);
QString subtitle(const Inputs& in);
QString reclaimTitle(const Inputs& in);

// One bar of the type card: its share of the largest type of all of them.
struct TypeRow {
    QString name;
    double fraction = 0; // 0..1
    QString bytes;
    QString count;
};
// Scoped: the folder's types; otherwise the summary's, none without it.
QList<AStat> byType(const Inputs& in, const QList<AStat>& scopedTypes);
// The first eight of `types`, scaled to the largest of all of them.
QList<TypeRow> typeRows(const QList<AStat>& types);

} // namespace LibraryHealth
