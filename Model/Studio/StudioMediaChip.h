// What a chip of the sidebar's media strip shows of one media path: its file
// name, whether the writing model rendered it (a chart "chart-…" or a map
// "map-…"), the file it resolves to across the asset roots (the brand kit's
// folder before the project's), whether the map can be restyled (its recipe
// lies beside it) and its tooltip. Worked out from the disk each time a chip
// is drawn; nothing is cached.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

struct StudioMediaChip {
    QString path;
    QString name;
    bool artifact = false;
    bool map = false;
    // Absolute path of the first existing file under the roots; empty: none.
    QString file;
    bool styleable = false;
    QString tooltip;

    static StudioMediaChip describe(const QString& path, const QStringList& roots);
    QVariantMap toMap() const;
};
