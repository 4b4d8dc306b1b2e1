/*
 * Builds one index row from a path, taking size and time from disk or else from the caller's
 * fallbacks, so a missing file still gets a row.
 */
#include "Model/Drive/RestoredRow.h"

#include "Model/Models/TypeGroups.h"

#include <QFileInfo>

namespace RestoredRow {

ScannedFile forFile(const QString& path, qint64 fallbackSize, const QDateTime& now)
{
    const QFileInfo info(path);
    ScannedFile f;
    f.path = path;
    f.name = info.fileName();
    // "a.tar.gz" gives "gz"; "name" and "name." both give an empty extension.
    const qsizetype dot = f.name.lastIndexOf(QLatin1Char('.'));
    f.ext = dot >= 0 ? f.name.mid(dot + 1).toLower() : QString();
    f.group = f.ext.isEmpty() ? std::nullopt : TypeGroups::group(f.ext);
    f.size = info.isFile() ? info.size() : fallbackSize;
    const QDateTime modified = info.lastModified();
    f.modified = double((modified.isValid() ? modified : now).toSecsSinceEpoch());
    return f;
}

} // namespace RestoredRow
