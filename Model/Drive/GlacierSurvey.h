// What one cold-archive unit holds, looked at just before it is packed and
// again once its archive has been verified: the regular files that will be
// in the archive (entry path and size), the unit's items that can be packed,
// and every file that will not be archived, named with its reason.
//
// The walk reads names as bytes (opendir/readdir), so a name that is not
// valid UTF-8 is seen too rather than skipped the way Qt's listings skip it;
// such a name can't be checked against the archive's listing nor restored
// one file at a time, so it is never archived.
#pragma once

#include "Model/Drive/GlacierLeftOut.h"
#include "Model/Drive/GlacierPlan.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace GlacierSurvey {

// The reasons, as the run's result words them.
QString hiddenReason();            // hidden entries beside the units
QString compressedReason();        // loose files in an already-compressed format
QString undecodableReason();       // a name that is not valid UTF-8
QString unreadableReason(int error);
QString linkReason();              // a loose link: not a file, left in place
QString linkInFolderReason();      // a link inside an archived folder
QString specialReason(bool insideFolder); // a pipe, socket or device
QString vanishedReason();          // gone before it could be archived

struct Survey {
    // The unit's items that can be packed (a loose-file unit loses the files
    // that can't be archived; a folder unit is all or nothing).
    QStringList names;
    // The regular files below those items: entry path (relative to the
    // unit's parent) and size in bytes.
    QList<QPair<QString, qint64>> files;
    // Files not archived and why. Links and special files inside a folder
    // unit go with their folder but are named here too.
    QList<GlacierLeftOut> leftOut;
    // Set when a folder unit can't be archived whole (a file or folder in it
    // can't be read, or has a name that isn't UTF-8): `names` is then empty
    // and `blocked` says why.
    QString blocked;
    // The files below `names` not covered by `leftOut` (for the count of
    // what a failed unit keeps).
    qint64 fileCount() const { return files.size(); }
};

// With `before`, the survey of the same unit taken before its archive was
// written: the files it lists were read whole into the archive since, so they
// are looked at but not opened again.
Survey survey(const GlacierUnit& unit, const Survey* before = nullptr);

// One entry directly in a folder, as the planner needs it.
struct Child {
    QString name;           // decoded; lossy when `decodable` is false
    bool decodable = true;  // the name is valid UTF-8
    bool folder = false;    // a real folder (not a link to one)
    qint64 size = 0;        // a regular file's size, else 0
};
// The entries of `folder`, hidden ones and undecodable names included, in no
// particular order; false when it can't be listed.
bool children(const QString& folder, QList<Child>& out);

// How many entries (any kind, hidden ones too) are directly in `folder`,
// including names that are not valid UTF-8; 0 when it can't be listed.
qsizetype entryCount(const QString& folder);

// How many non-folder entries lie at any depth below `path` (1 for a file).
qint64 fileCountBelow(const QString& path);

} // namespace GlacierSurvey
