#include "Model/Cleanup/DirectoryTreeLayout.h"

#include "Model/Cleanup/CleanupQml.h"
#include "Model/Models/Format.h"

#include <QHash>
#include <QVariantList>

#include <algorithm>

namespace DirectoryTreeLayout {

QList<DirChild> visibleChildren(const DirChild& node, const Children& children, const QSet<QString>& expanded)
{
    if (!expanded.contains(node.path))
        return {};
    return children.value(node.path);
}

namespace {

struct Placer {
    const Children& children;
    const QSet<QString>& expanded;
    Layout out;
    double row = 0;
    int maxDepth = 0;
    QHash<QString, double> yOf;
    // The folders being placed, so a path met again below itself ends there.
    QSet<QString> open;

    double place(const DirChild& c, int depth)
    {
        maxDepth = std::max(maxDepth, depth);
        QList<DirChild> kids = open.contains(c.path) ? QList<DirChild>() : visibleChildren(c, children, expanded);
        // A folder goes before its children, the order the boxes are read
        // and tabbed through; its height is known once they are placed.
        const qsizetype at = out.nodes.size();
        out.nodes.append(Laid{c, depth, kPadX + kColW * depth, 0});
        double y = 0;
        if (!kids.isEmpty()) {
            open.insert(c.path);
            const double first = place(kids.first(), depth + 1);
            double last = first;
            for (qsizetype i = 1; i < kids.size(); ++i)
                last = place(kids.at(i), depth + 1);
            open.remove(c.path);
            y = (first + last) / 2;
        } else {
            y = kPadY + row * kRowH + kNodeH / 2;
            row += 1;
        }
        out.nodes[at].y = y;
        yOf.insert(c.path, y);
        return y;
    }
};

} // namespace

Layout layout(const QList<DirChild>& roots, const Children& children, const QSet<QString>& expanded)
{
    Placer p{children, expanded, {}, 0, 0, {}, {}};
    for (const DirChild& r : roots)
        p.place(r, 0);
    for (const Laid& n : std::as_const(p.out.nodes)) {
        const double x2 = kPadX + kColW * (n.depth + 1);
        for (const DirChild& k : visibleChildren(n.child, children, expanded))
            p.out.links.append(Link{n.x + kNodeW, n.y, x2, p.yOf.value(k.path, n.y)});
    }
    p.out.width = kNodeW + 2 * kPadX + kColW * p.maxDepth;
    p.out.height = std::max(kMinHeight, 2 * kPadY + p.row * kRowH);
    return p.out;
}

qint64 barScale(const QList<DirChild>& roots, bool byGrowth)
{
    qint64 largest = 0;
    for (const DirChild& r : roots)
        largest = std::max(largest, byGrowth ? r.recentBytes : r.bytes);
    return largest < 2 ? 1 : largest;
}

double barFraction(const DirChild& node, qint64 maxBytes, bool byGrowth)
{
    const qint64 value = byGrowth ? node.recentBytes : node.bytes;
    if (value <= 0 || maxBytes <= 0)
        return 0;
    return std::min(double(value) / double(maxBytes), 1.0);
}

QString byteFigure(qint64 bytes) { return byteSizeOrDash(bytes); }

Growth growthFigure(const DirChild& node)
{
    if (!node.indexed && node.recentBytes == 0)
        return {QStringLiteral("—"), true};
    if (node.recentBytes < 1)
        return {QStringLiteral("+0 · 30d"), true};
    return {QStringLiteral("+") + byteSizeText(node.recentBytes) + QStringLiteral(" · 30d"), false};
}

QString summary(const DirChild& node)
{
    return byteFigure(node.bytes) + QStringLiteral(" · ") + groupedNumber(node.fileCount) + QStringLiteral(" file")
        + (node.fileCount == 1 ? QString() : QStringLiteral("s"));
}

QVariantMap toQml(const QList<DirChild>& roots, const Children& children, const QSet<QString>& expanded,
                  const QSet<QString>& loading, const std::optional<DirChild>& selected, bool byGrowth)
{
    const Layout laid = layout(roots, children, expanded);
    const qint64 maxBytes = barScale(roots, byGrowth);
    QVariantList nodes;
    nodes.reserve(laid.nodes.size());
    for (const Laid& n : laid.nodes) {
        const DirChild& c = n.child;
        const bool folder = c.isDir && !c.isMore;
        const Growth growth = growthFigure(c);
        // "more", "disk", "folder" or "file": what decides the box's colour.
        const QString kind = c.isMore   ? QStringLiteral("more")
            : !c.indexed                ? QStringLiteral("disk")
            : c.isDir                   ? QStringLiteral("folder")
                                        : QStringLiteral("file");
        nodes.append(QVariantMap{
            {QStringLiteral("child"), ::toQml(c)},
            {QStringLiteral("key"), c.path},
            {QStringLiteral("depth"), n.depth},
            {QStringLiteral("x"), n.x},
            {QStringLiteral("y"), n.y},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("folder"), folder},
            {QStringLiteral("loading"), folder && loading.contains(c.path)},
            {QStringLiteral("expanded"), folder && expanded.contains(c.path)},
            {QStringLiteral("selected"), selected && selected->path == c.path},
            {QStringLiteral("fraction"), barFraction(c, maxBytes, byGrowth)},
            {QStringLiteral("byteText"), byteFigure(c.bytes)},
            {QStringLiteral("growthText"), byGrowth && !c.isMore ? growth.text : QString()},
            {QStringLiteral("growthFaint"), growth.faint},
        });
    }
    QVariantList links;
    links.reserve(laid.links.size());
    for (const Link& l : laid.links)
        links.append(QVariantMap{{QStringLiteral("x1"), l.x1},
                                 {QStringLiteral("y1"), l.y1},
                                 {QStringLiteral("x2"), l.x2},
                                 {QStringLiteral("y2"), l.y2}});
    QVariantMap out{{QStringLiteral("nodes"), nodes},
                    {QStringLiteral("links"), links},
                    {QStringLiteral("width"), laid.width},
                    {QStringLiteral("height"), laid.height},
                    {QStringLiteral("maxBytes"), maxBytes},
                    {QStringLiteral("hasRoots"), !roots.isEmpty()}};
    if (selected && !selected->isMore) {
        QVariantMap sel = ::toQml(*selected).toMap();
        sel.insert(QStringLiteral("summary"), summary(*selected));
        out.insert(QStringLiteral("selected"), sel);
    } else {
        out.insert(QStringLiteral("selected"), QVariant::fromValue(nullptr));
    }
    return out;
}

} // namespace DirectoryTreeLayout
