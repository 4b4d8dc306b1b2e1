// The drawn file-type tile (`V2FileIcon`): a few coloured letters naming the
// type, and the desktop's own icon for an extension (`TypeIconCache`), looked
// up once per extension for the life of the process.
#pragma once

#include <QColor>
#include <QString>

namespace FileBadge {

struct Kind {
    QString label;
    QString token; // a Vesperin token name, or empty when `fixed` applies
    QColor fixed;  // a colour that is the same in both schemes
};

// Evaluated on the lower-cased extension; folders are "DIR" whatever it is.
Kind kind(const QString& ext, bool isDir);

// The colour of a kind in the current scheme.
QColor color(const Kind& k, bool dark);

} // namespace FileBadge

namespace TypeIconCache {

// The icon-theme name of the desktop's icon for an extension, or empty when
// the desktop does not know the extension or has no icon for it. The answer,
// also an empty one, is remembered per lower-cased extension. Main thread.
QString iconName(const QString& ext);

} // namespace TypeIconCache
