#include "tests/Journeys/KeyboardFocus.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QThread>

const QStringList kActedOn{"push button", "toggle button", "check box", "radio button", "page tab", "list item",
                           "menu item", "link", "combo box", "text", "password text", "tree item", "button menu"};

AtspiNode focusedIn(const QList<AtspiNode>& tree)
{
    for (const AtspiNode& n : tree)
        if (n.focused && n.showing && kActedOn.contains(n.role))
            return n;
    return {};
}

AtspiNode focusedNode()
{
    QString why;
    const std::optional<QList<AtspiNode>> tree = readAtspiTree(QStringLiteral("Korvane"), &why);
    return tree ? focusedIn(*tree) : AtspiNode{};
}

QString focusedNow() { return focusedNode().name; }

AtspiNode pressAndFollow(JourneyDesktop& desktop, const QString& key, const AtspiNode& from)
{
    desktop.key(key);
    AtspiNode at = focusedNode();
    // (A key that leaves the focus where it was, at the end of a list, is
    // waited out.)
    for (QDeadlineTimer deadline(1500); !deadline.hasExpired() && at.path == from.path && at.name == from.name;
         QThread::msleep(50))
        at = focusedNode();
    return at;
}

bool moveFocusTo(JourneyDesktop& desktop, const QString& key, const QString& name, int most, QStringList* path,
                 const QString& role)
{
    AtspiNode at = focusedNode();
    for (int i = 0; i <= most; ++i) {
        *path << at.role + " " + at.name;
        if (at.name.startsWith(name) && (role.isEmpty() || at.role == role))
            return true;
        at = pressAndFollow(desktop, key, at);
    }
    return false;
}

QStringList listenerFaults(const QList<AtspiNode>& tree)
{
    QStringList out;
    QList<int> parents; // the index of each depth's current object
    QMap<int, QMap<QString, int>> seen; // parent index → role and name → count
    for (int i = 0; i < tree.size(); ++i) {
        const AtspiNode& n = tree[i];
        while (parents.size() > n.depth)
            parents.removeLast();
        const int parent = parents.isEmpty() ? -1 : parents.last();
        parents << i;
        if (!n.showing || !kActedOn.contains(n.role))
            continue;
        if (n.name.trimmed().isEmpty() && !(n.role == "password text" && !n.description.isEmpty()))
            out << QString("a %1 without a name").arg(n.role);
        else if (++seen[parent][n.role + " \"" + n.name + "\" " + n.description] == 2)
            out << QString("two %1 \"%2\" side by side").arg(n.role, n.name);
    }
    return out;
}
