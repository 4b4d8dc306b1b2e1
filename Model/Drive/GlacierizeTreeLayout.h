// The tree a drive's cold-archive run is drawn as while it goes: the drive at
// the root, the folders the planner split as inner nodes and every unit as a
// leaf, laid out from left to right (one column per level, leaves a row
// apart, every inner node centred on its first and last child) with the
// parent-to-child links. Rebuilt from the published units on every change, so
// it keeps no state of its own.
#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariantList>

namespace GlacierizeTreeLayout {

// The spacing of the drawing, in points.
struct Metrics {
    double colW = 230; // between levels
    double rowH = 40;  // between leaves
    double nodeW = 188;
    double nodeH = 32;
    double padX = 14;
    double padY = 14;
};

// One published unit: its label, size, state ("pending", "archiving",
// "done", "failed") and progress.
struct Unit {
    QString id;
    qint64 bytes = 0;
    QString status = QStringLiteral("pending");
    double frac = 0;
};

// One placed card. `status` is what the card shows: a unit's own state, an
// inner node's derived from its children (archiving > pending > failed >
// done).
struct Placed {
    QString id;
    QString name;
    QString status;
    qint64 bytes = 0;
    bool isUnit = false;
    double frac = 0;
    int depth = 0;
    double x = 0; // left edge
    double y = 0; // vertical centre
};

// A link from a parent's right edge to a child's left edge.
struct Link {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct Layout {
    QList<Placed> nodes; // children before their parent; the root last
    QList<Link> links;
    QSizeF size;
};

// The root is named `driveName`, or "Drive" when it is empty. Labels are
// split at every "__"; a label ending in " · files" (and the root's "Files")
// is the loose files of its folder, drawn as a "loose files" leaf.
Layout layout(const QList<Unit>& units, const QString& driveName, const Metrics& m = {});

// The units as published ({id, bytes, status, frac} maps).
QList<Unit> unitsFrom(const QVariantList& published);

// What a card draws for a shown state: its leading mark ("spinner" or a
// symbol name) and its tint (a palette token).
QString markFor(const QString& status, bool isUnit);
QString tintFor(const QString& status);

// The progress bar's width inside `available` points: the fraction of it,
// at least 3 points.
double barWidth(double frac, double available);

// The layout as values for the view: {width, height, nodes: [{key, id, name,
// status, isUnit, frac, x, y, mark, tint, sizeText, showBar}], links:
// [{x1, y1, x2, y2}]}.
QVariantMap toVariant(const Layout& layout);

} // namespace GlacierizeTreeLayout
