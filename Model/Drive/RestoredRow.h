// The index row of a file that came back from cold storage, read from disk:
// its name, lower-case extension and type group (the user's groups first),
// size and modification time (now when they can't be read).
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QDateTime>

namespace RestoredRow {

ScannedFile forFile(const QString& path, qint64 fallbackSize = 0,
                    const QDateTime& now = QDateTime::currentDateTime());

} // namespace RestoredRow
