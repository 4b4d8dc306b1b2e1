/*
 * Turns the flat list of published units into cards and links that a view can draw. unitsFrom
 * reads the published maps, layout splits each label into a path, grows a tree from those paths
 * and places it in one depth-first walk, and toVariant hands over the result with each card's mark
 * and tint. Nodes refer to one another by their index in the tree's vector, with the root at 0.
 */
#include "Model/Drive/GlacierizeTreeLayout.h"

#include "Model/Models/Format.h"

#include <QHash>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <vector>

namespace GlacierizeTreeLayout {

namespace {

const QString kLooseSuffix = QStringLiteral(" · files");
const QString kLooseName = QStringLiteral("loose files");

// `status`, `bytes` and `frac` are filled in only from a unit. Any other node keeps 0 bytes, and
// its stored status matters only while it has no children.
struct Node {
    QString id;
    QString name;
    QString status = QStringLiteral("pending");
    qint64 bytes = 0;
    bool isUnit = false;
    double frac = 0;
    QList<int> children;
};

class Tree {
public:
    explicit Tree(const QString& rootName)
    {
        Node root;
        root.name = rootName;
        nodes.push_back(root);
    }

    // The first child of `parent` named `name`, made (with `id`) when there is none.
    int child(int parent, const QString& name, const QString& id)
    {
        for (int c : nodes[parent].children)
            if (nodes[c].name == name)
                return c;
        Node n;
        n.id = id;
        n.name = name;
        // This can move the whole vector, so a reference into `nodes` doesn't survive a call of
        // child(); the parent is looked up again by index below.
        nodes.push_back(n);
        const int index = int(nodes.size()) - 1;
        nodes[parent].children.push_back(index);
        return index;
    }

    QString shown(int index) const
    {
        const Node& n = nodes[index];
        // A unit keeps its own state even when another label runs on below it, as with "A" and
        // "A__B". A root without units also ends here and shows its default, pending.
        if (n.isUnit || n.children.isEmpty())
            return n.status;
        bool pending = false, failed = false;
        for (int c : n.children) {
            const QString s = shown(c);
            if (s == QLatin1String("archiving"))
                return s;
            pending = pending || s == QLatin1String("pending");
            failed = failed || s == QLatin1String("failed");
        }
        if (pending)
            return QStringLiteral("pending");
        return failed ? QStringLiteral("failed") : QStringLiteral("done");
    }

    std::vector<Node> nodes;
};

} // namespace

Layout layout(const QList<Unit>& units, const QString& driveName, const Metrics& m)
{
    Tree tree(driveName.isEmpty() ? QStringLiteral("Drive") : driveName);
    for (const Unit& u : units) {
        int node = 0;
        if (u.id == QLatin1String("Files")) {
            node = tree.child(0, kLooseName, u.id);
        } else {
            // "Photos__Trips · files" becomes Photos (id "Photos"), then Trips (id
            // "Photos__Trips"), then a loose files leaf that carries the full label as its id.
            const bool loose = u.id.endsWith(kLooseSuffix);
            const QString path = loose ? u.id.left(u.id.size() - kLooseSuffix.size()) : u.id;
            QString prefix;
            for (const QString& piece : path.split(QStringLiteral("__"))) {
                prefix = prefix.isEmpty() ? piece : prefix + QStringLiteral("__") + piece;
                node = tree.child(node, piece, prefix);
            }
            if (loose)
                node = tree.child(node, kLooseName, u.id);
        }
        // Taken only after the last child() call for this unit, because adding a node can
        // invalidate references. Of two units with the same label, the later one's values stay.
        Node& n = tree.nodes[node];
        n.isUnit = true;
        n.status = u.status;
        n.bytes = u.bytes;
        n.frac = u.frac;
    }

    Layout out;
    int leaves = 0;
    int deepest = 0;
    QHash<int, double> ys;
    QList<int> order; // node index per placed entry
    // Visits children before their parent, since a parent's height needs theirs, and returns the
    // centre just placed. The tree must not grow meanwhile: `n` is held across the recursion.
    const std::function<double(int, int)> place = [&](int index, int depth) -> double {
        deepest = std::max(deepest, depth);
        const Node& n = tree.nodes[index];
        double y = 0;
        if (!n.children.isEmpty()) {
            double first = 0, last = 0;
            for (int i = 0; i < n.children.size(); ++i) {
                const double cy = place(n.children[i], depth + 1);
                if (i == 0)
                    first = cy;
                last = cy;
            }
            y = (first + last) / 2;
        } else {
            // With the default metrics the leaves sit at 14 + 0 * 40 + 16 = 30, then 70, then 110;
            // a parent over all three lands at (30 + 110) / 2 = 70.
            y = m.padY + leaves * m.rowH + m.nodeH / 2;
            ++leaves;
        }
        Placed p;
        p.id = n.id;
        p.name = n.name;
        p.status = tree.shown(index);
        p.bytes = n.bytes;
        p.isUnit = n.isUnit;
        p.frac = n.frac;
        p.depth = depth;
        p.x = m.padX + m.colW * depth;
        p.y = y;
        out.nodes.push_back(p);
        order.push_back(index);
        ys.insert(index, y);
        return y;
    };
    place(0, 0);

    // Links wait for a second pass because children are placed before their parent. `order` leads
    // from a card back to its tree node, `ys` gives the child's height.
    for (int i = 0; i < out.nodes.size(); ++i) {
        const Placed& parent = out.nodes[i];
        for (int c : tree.nodes[order[i]].children)
            out.links.push_back({parent.x + m.nodeW, parent.y, m.padX + m.colW * (parent.depth + 1),
                                 ys.value(c, parent.y)});
    }
    // Three leaves two levels below the root need 188 + 28 + 460 = 676 by 28 + 120 = 148 points.
    out.size = QSizeF(m.nodeW + 2 * m.padX + m.colW * deepest, std::max(80.0, 2 * m.padY + leaves * m.rowH));
    return out;
}

QList<Unit> unitsFrom(const QVariantList& published)
{
    QList<Unit> units;
    for (const QVariant& v : published) {
        const QVariantMap map = v.toMap();
        Unit u;
        u.id = map.value(QStringLiteral("id")).toString();
        u.bytes = map.value(QStringLiteral("bytes")).toLongLong();
        const QString status = map.value(QStringLiteral("status")).toString();
        if (!status.isEmpty())
            u.status = status;
        u.frac = map.value(QStringLiteral("frac")).toDouble();
        units.push_back(u);
    }
    return units;
}

QString markFor(const QString& status, bool isUnit)
{
    if (status == QLatin1String("archiving"))
        return QStringLiteral("spinner");
    if (status == QLatin1String("done"))
        return QStringLiteral("snowflake");
    if (status == QLatin1String("failed"))
        return QStringLiteral("exclamationmark.triangle.fill");
    return isUnit ? QStringLiteral("doc.zipper") : QStringLiteral("folder.fill");
}

QString tintFor(const QString& status)
{
    if (status == QLatin1String("archiving") || status == QLatin1String("done"))
        return QStringLiteral("aurora");
    if (status == QLatin1String("failed"))
        return QStringLiteral("signal");
    return QStringLiteral("fgFaint");
}

double barWidth(double frac, double available)
{
    return std::max(3.0, std::clamp(frac, 0.0, 1.0) * available);
}

QVariantMap toVariant(const Layout& layout)
{
    QVariantList nodes;
    for (const Placed& p : layout.nodes) {
        // The key comes from the label and name, not from position or state, so a card keeps it
        // when the layout is rebuilt. Folders that are no units have 0 bytes and so no size text.
        nodes.push_back(QVariantMap{
            {QStringLiteral("key"), p.id + QLatin1Char('/') + p.name},
            {QStringLiteral("id"), p.id},
            {QStringLiteral("name"), p.name},
            {QStringLiteral("status"), p.status},
            {QStringLiteral("isUnit"), p.isUnit},
            {QStringLiteral("frac"), p.frac},
            {QStringLiteral("x"), p.x},
            {QStringLiteral("y"), p.y},
            {QStringLiteral("mark"), markFor(p.status, p.isUnit)},
            {QStringLiteral("tint"), tintFor(p.status)},
            {QStringLiteral("sizeText"), p.bytes >= 1 ? byteSizeText(p.bytes) : QString()},
            {QStringLiteral("showBar"), p.isUnit && p.status == QLatin1String("archiving")},
        });
    }
    QVariantList links;
    for (const Link& l : layout.links)
        links.push_back(QVariantMap{{QStringLiteral("x1"), l.x1},
                                    {QStringLiteral("y1"), l.y1},
                                    {QStringLiteral("x2"), l.x2},
                                    {QStringLiteral("y2"), l.y2}});
    return QVariantMap{{QStringLiteral("width"), layout.size.width()},
                       {QStringLiteral("height"), layout.size.height()},
                       {QStringLiteral("nodes"), nodes},
                       {QStringLiteral("links"), links}};
}

} // namespace GlacierizeTreeLayout
