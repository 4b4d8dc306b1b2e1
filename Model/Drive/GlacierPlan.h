// Cutting a drive into cold-archive units: the drive root is always split,
// folders at depth 1 and 2 with more than `fanout` entries (hidden ones
// counted) are split too, everything else becomes one unit whole. Loose
// files of each visited folder form one more unit, without those in formats
// that are already compressed. Only reads the file system.
#pragma once

#include "Model/Drive/GlacierLeftOut.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

struct GlacierUnit {
    QString parentPath; // the folder holding the unit's items
    QStringList names;  // one folder name, or the loose files' names
    QString label;      // "Photos__2019", "Files", "Photos · files"
    qint64 bytes = 0;   // loose files: their sizes; a folder: 0 (not measured yet)
    friend bool operator==(const GlacierUnit&, const GlacierUnit&) = default;
};

namespace GlacierPlan {

// The 66 lower-case extensions of formats that are already compressed.
const QSet<QString>& alreadyCompressedExts();

// With `leftOut`, the entries beside the units that no unit takes are named
// there with their reasons: hidden entries, already-compressed loose files,
// names that are not valid UTF-8 (never planned: they can't be archived
// safely). The drive's own hidden record folder and Trash folders at the
// root are not named.
QList<GlacierUnit> planUnits(const QString& driveRoot, const QString& skipTop = QStringLiteral("Vesperin Glacier"),
                             int maxDepth = 2, int fanout = 12,
                             const std::function<void(const GlacierUnit&)>& onUnit = {},
                             QList<GlacierLeftOut>* leftOut = nullptr);

} // namespace GlacierPlan
