#include "Model/Engines/FileLine.h"

#include "Model/Models/Format.h"

#include <QDateTime>

namespace FileLine {

QString of(const ScannedFile& file)
{
    const QString sep = QStringLiteral(" \u00B7 ");
    const QString day = QDateTime::fromMSecsSinceEpoch(qint64(file.modified * 1000.0)).toString(QStringLiteral("yyyy-MM-dd"));
    return file.name + sep + (file.ext.isEmpty() ? QStringLiteral("?") : file.ext) + sep + byteSizeText(file.size) + sep + day
        + sep + file.path;
}

} // namespace FileLine
