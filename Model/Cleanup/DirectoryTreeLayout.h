// Where the folder-size tree draws its boxes: a tidy tree laid out left to
// right (roots in the first column, the children of each open folder in the
// next), the links from each open folder to its children, the size of the
// drawing, the one bar scale every node is measured against, and the texts a
// node box and the action bar show. Pure functions of the tree's state.
#pragma once

#include "Model/Models/DriveRecords.h"

#include <QList>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace DirectoryTreeLayout {

// Column step, row step, box size and margins of the drawing.
inline constexpr double kColW = 250;
inline constexpr double kRowH = 46;
inline constexpr double kNodeW = 196;
inline constexpr double kNodeH = 36;
inline constexpr double kPadX = 16;
inline constexpr double kPadY = 16;
inline constexpr double kMinHeight = 120;

using Children = QHash<QString, QList<DirChild>>;

// One node with its place: `x` is the box's left edge, `y` its vertical centre.
struct Laid {
    DirChild child;
    int depth = 0;
    double x = 0;
    double y = 0;
};

// From an open folder's right edge to one child's left edge.
struct Link {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct Layout {
    // Children come before their parent.
    QList<Laid> nodes;
    QList<Link> links;
    double width = 0;
    double height = 0;
};

// The children of an open folder as loaded so far; nothing for a closed one.
QList<DirChild> visibleChildren(const DirChild& node, const Children& children, const QSet<QString>& expanded);

Layout layout(const QList<DirChild>& roots, const Children& children, const QSet<QString>& expanded);

// The largest root value (growth in growth order, else size); 1 without
// roots or when that value is below 2.
qint64 barScale(const QList<DirChild>& roots, bool byGrowth);
// How much of its bar a node fills, 0 to 1.
double barFraction(const DirChild& node, qint64 maxBytes, bool byGrowth);

// A size, or "—" below 1 byte.
QString byteFigure(qint64 bytes);

// The 30-day growth as a node shows it in growth order; `faint` when it
// reports nothing grown.
struct Growth {
    QString text;
    bool faint = false;
};
Growth growthFigure(const DirChild& node);

// The action bar's second line: "<size> · <n> file(s)".
QString summary(const DirChild& node);

// Everything the view draws, as plain values: `nodes` (each with `child`,
// `depth`, `x`, `y` and its box's texts and flags), `links`, `width`,
// `height`, `maxBytes`, `hasRoots`, and `selected` with its `summary`
// while a node other than the summary row is selected.
QVariantMap toQml(const QList<DirChild>& roots, const Children& children, const QSet<QString>& expanded,
                  const QSet<QString>& loading, const std::optional<DirChild>& selected, bool byGrowth);

} // namespace DirectoryTreeLayout
