// One per-file Glacier record (one `glacier` row): a file compressed away and
// where its compressed copy lives. Identity: `id`.
#pragma once

#include <QString>

struct GlacierItem {
    qint64 id = 0;
    QString origPath;
    QString glacierPath;
    QString codec; // "Zip", "Zstd" or "Parquet · ZSTD"
    QString name;
    QString ext;
    qint64 origSize = 0;
    qint64 compSize = 0;
    double archivedAt = 0; // seconds since 1970 (whole seconds)
};
