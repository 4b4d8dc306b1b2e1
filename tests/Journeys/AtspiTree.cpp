/*
 * Reads and drives another program's accessible objects over AT-SPI with plain D-Bus calls.
 * Whatever touches the bus first asks the session bus for the accessibility bus's address, then
 * opens a named connection that it closes again before returning. Reading starts at the registry's
 * root, picks the application of the given name that this test process started, and flattens its
 * tree into a list, parents before children. The service and path kept in each node let a later
 * press, focus or text request reach the object without a new search. Printing and counting work
 * on such a list alone.
 */
#include "tests/Journeys/AtspiTree.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace {

// Serves both as the interface of the method calls and as the first argument of a property Get,
// since Name and Description belong to this same interface.
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

// An object's full address on the bus. The path alone is not enough: it is only unique within one
// service, and a child names its own service, which may differ from its parent's.
struct AtspiRef {
    QString service;
    QString path;
};

// Blocks for at most five seconds. A timeout or a refusal is not thrown but comes back as an error
// message, so callers test the reply's type before they read its arguments.
QDBusMessage atspiCall(QDBusConnection& bus, const AtspiRef& ref, const QString& method, const QVariantList& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(ref.service, ref.path, kAccessible, method);
    m.setArguments(args);
    return bus.call(m, QDBus::Block, 5000);
}

// Reads a string property such as Name. A failed read gives an empty string, which callers cannot
// tell from a property that really is empty.
QString atspiText(QDBusConnection& bus, const AtspiRef& ref, const QString& name)
{
    QDBusMessage m = QDBusMessage::createMethodCall(ref.service, ref.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
    m.setArguments({kAccessible, name});
    const QDBusMessage reply = bus.call(m, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps its answer in a D-Bus variant, so there are two layers to take off: the
    // QDBusVariant in the argument, then the value inside it.
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

// The children as (bus name, object path) pairs.
QList<AtspiRef> atspiChildren(QDBusConnection& bus, const AtspiRef& ref)
{
    const QDBusMessage reply = atspiCall(bus, ref, QStringLiteral("GetChildren"));
    QList<AtspiRef> out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return out;
    // Must stay const: QDBusArgument overloads beginArray and beginStructure, and on a non-const
    // object beginStructure would pick the version that writes a message instead of reading one.
    // The same holds for the other replies unpacked here.
    const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        AtspiRef child;
        QDBusObjectPath path;
        arg.beginStructure();
        // The fields come out in the order they were sent, the service as a string and then the
        // path as an object path; D-Bus keeps these as two types, hence the QDBusObjectPath in
        // between.
        arg >> child.service >> path;
        arg.endStructure();
        child.path = path.path();
        out << child;
    }
    arg.endArray();
    return out;
}

// The first word of the state set (two 32-bit words): "checked" is state 4,
// "focused" 12, "selected" 23, "showing" 25.
uint atspiStates(QDBusConnection& bus, const AtspiRef& ref)
{
    const QDBusMessage reply = atspiCall(bus, ref, QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
    QList<uint> words;
    arg.beginArray();
    while (!arg.atEnd()) {
        uint w = 0;
        arg >> w;
        words << w;
    }
    arg.endArray();
    // An unreadable or empty state set counts as no state at all, so such an object is taken as
    // hidden, not focused, not selected and not checked.
    return words.isEmpty() ? 0 : words.first();
}

// Tests bit 25 of the first word: a state n below 32 is the bit 1 << n.
bool atspiShowing(QDBusConnection& bus, const AtspiRef& ref) { return atspiStates(bus, ref) & (1u << 25); }

// Appends the object and then its children, depth first, so that in `out` a node is followed by
// what it holds and `depth` is enough to rebuild the tree. Hidden objects are kept, with `showing`
// false. The node's box is not asked for here; only atspiSearch fills it.
void atspiWalk(QDBusConnection& bus, const AtspiRef& ref, int depth, QList<AtspiNode>& out, int limit)
{
    // Tested before the object is read, so the list never grows past `limit`: with a limit of 3, a
    // root with five childless children gives the root and the first two. The depth bound ends the
    // descent should a tree lead back into itself.
    if (out.size() >= limit || depth > 60)
        return;
    AtspiNode node;
    const QDBusReply<QString> role = atspiCall(bus, ref, QStringLiteral("GetRoleName"));
    node.role = role.isValid() ? role.value() : QString();
    node.name = atspiText(bus, ref, QStringLiteral("Name"));
    node.description = atspiText(bus, ref, QStringLiteral("Description"));
    const uint states = atspiStates(bus, ref);
    node.showing = states & (1u << 25);
    node.focused = states & (1u << 12);
    node.selected = states & (1u << 23);
    node.checked = states & (1u << 4);
    node.depth = depth;
    node.service = ref.service;
    node.path = ref.path;
    out << node;
    for (const AtspiRef& child : atspiChildren(bus, ref))
        atspiWalk(bus, child, depth + 1, out, limit);
}

// The object's rectangle, or a null QRect when it does not answer, as an object without the
// Component interface will not.
QRect atspiExtents(QDBusConnection& bus, const AtspiRef& ref)
{
    // In screen coordinates (type 0).
    QDBusMessage m = QDBusMessage::createMethodCall(ref.service, ref.path, QStringLiteral("org.a11y.atspi.Component"),
                                                    QStringLiteral("GetExtents"));
    // The argument has to go out as an unsigned D-Bus integer; a plain 0 would be sent as a signed
    // one and not fit the method's signature.
    m.setArguments({QVariant::fromValue(uint(0))});
    const QDBusMessage reply = bus.call(m, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
    int x = 0, y = 0, w = 0, h = 0;
    arg.beginStructure();
    arg >> x >> y >> w >> h;
    arg.endStructure();
    return QRect(x, y, w, h);
}

// Collects the showing objects whose role and name match. Each question is a round trip on the
// bus, so the role is asked of each object visited, the name only when the role fits, and the
// state and box only when the name fits too. The nodes found carry no description, focus,
// selection or check mark.
void atspiSearch(QDBusConnection& bus, const AtspiRef& ref, int depth, const QRegularExpression& role,
                 const QRegularExpression& name, QList<AtspiNode>& out, int& seen)
{
    // `seen` is shared by the whole recursion and counts visited objects, not matches, so it
    // bounds the time spent on a large tree even when nothing matches.
    if (++seen > 8000 || depth > 60)
        return;
    // (A container of no size of its own is not "showing" while what it
    // holds is, so the whole tree is walked.)
    const QDBusReply<QString> r = atspiCall(bus, ref, QStringLiteral("GetRoleName"));
    if (r.isValid() && role.match(r.value()).hasMatch()) {
        AtspiNode node;
        node.role = r.value();
        node.name = atspiText(bus, ref, QStringLiteral("Name"));
        node.depth = depth;
        if (name.match(node.name).hasMatch() && atspiShowing(bus, ref)) {
            node.showing = true;
            node.box = atspiExtents(bus, ref);
            node.service = ref.service;
            node.path = ref.path;
            out << node;
        }
    }
    for (const AtspiRef& child : atspiChildren(bus, ref))
        atspiSearch(bus, child, depth + 1, role, name, out, seen);
}

// Whether the program behind `service` on the accessibility bus was started
// from this test process (journeys run side by side, each with its own
// Korvane on the one accessibility bus of the session). A bus that does not
// say whose connection it is leaves the answer yes.
bool startedHere(QDBusConnection& bus, const QString& service)
{
    // The bus daemon itself knows the process behind each connection, so the program being looked
    // for need not answer this.
    const QDBusReply<uint> pid = bus.interface()->call(QStringLiteral("GetConnectionUnixProcessID"), service);
    if (!pid.isValid())
        return true;
    qint64 p = pid.value();
    // Climbs from the program to its parent, and so on, so a Korvane started through a wrapper
    // script still counts. It ends at process 1, or at 0 when a line could not be parsed; the hop
    // limit bounds the climb should the processes change underway.
    for (int hops = 0; p > 1 && hops < 64; ++hops) {
        if (p == QCoreApplication::applicationPid())
            return true;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
        // A process that has ended meanwhile has no stat file, and the chain to this process can
        // no longer be shown.
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        // "pid (name) state ppid …"; the name may hold spaces and brackets.
        const QByteArray line = stat.readAll();
        // Searching for the last bracket gets past any in the name: "412 (my (old) app) S 87 412"
        // leaves "S 87 412", whose second word, 87, is the parent.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        p = rest.size() > 1 ? rest.at(1).toLongLong() : 0;
    }
    return false;
}

// Asks the session bus of the programs started now: the one
// $DBUS_SESSION_BUS_ADDRESS names at this moment (a journey may give its
// programs a bus of their own, after this process first reached another).
QDBusMessage askSessionBus(const QDBusMessage& ask)
{
    // Read anew at each call, because QDBusConnection::sessionBus() keeps the connection it first
    // made and would not follow a changed address.
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty())
        return QDBusConnection::sessionBus().call(ask, QDBus::Block, 10000);
    const QString name = QStringLiteral("korvane-journey-session");
    QDBusMessage reply;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        reply = bus.call(ask, QDBus::Block, 10000);
    }
    // The block above lets go of its QDBusConnection first, since a connection is closed only when
    // no object refers to it. Freeing the name matters too: connectToBus returns an existing
    // connection of that name without looking at the address, so a later journey would still speak
    // to the earlier bus.
    QDBusConnection::disconnectFromBus(name);
    return reply;
}

// Runs `read` on the application's root object over the accessibility bus.
template <typename Read>
bool atspiOnApp(const QString& appName, QString* why, Read read)
{
    // This call to org.a11y.Bus goes over the session bus; it only tells where the separate
    // accessibility bus listens.
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = askSessionBus(ask);
    if (!address.isValid()) {
        *why = QStringLiteral("no accessibility bus: ") + address.error().message();
        return false;
    }
    const QString connection = QStringLiteral("korvane-journey-atspi");
    bool found = false;
    QStringList seen;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address.value(), connection);
        if (!bus.isConnected()) {
            *why = QStringLiteral("cannot connect to the accessibility bus at ") + address.value();
        } else {
            const AtspiRef desktop{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
            // The registry's children are the applications on the bus. Several may bear the same
            // name, so the name alone does not decide. As `seen` takes each name before the test,
            // the message below can list the very name it reports missing: that program was
            // started elsewhere.
            for (const AtspiRef& app : atspiChildren(bus, desktop)) {
                const QString name = atspiText(bus, app, QStringLiteral("Name"));
                seen << name;
                if (name == appName && startedHere(bus, app.service)) {
                    read(bus, app);
                    // Means only that the application was there. What `read` managed to get is not
                    // checked, so a program that stops answering gives a short or empty list, not
                    // a failure.
                    found = true;
                    break;
                }
            }
            if (!found)
                *why = QStringLiteral("no application \"%1\" on the accessibility bus (there: %2)").arg(appName, seen.join(", "));
        }
    }
    QDBusConnection::disconnectFromBus(connection);
    return found;
}

// Runs `act` on a connection of its own to the accessibility bus.
template <typename Act>
bool atspiOnBus(QString* why, Act act)
{
    // Like atspiOnApp, but without looking up an application: for callers whose node already holds
    // its service and path. `act` returns whether it succeeded and writes its own reason into
    // `why`.
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = askSessionBus(ask);
    if (!address.isValid()) {
        *why = QStringLiteral("no accessibility bus: ") + address.error().message();
        return false;
    }
    const QString connection = QStringLiteral("korvane-journey-atspi-act");
    bool done = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address.value(), connection);
        if (!bus.isConnected())
            *why = QStringLiteral("cannot connect to the accessibility bus at ") + address.value();
        else
            done = act(bus);
    }
    QDBusConnection::disconnectFromBus(connection);
    return done;
}

} // namespace

// Presses the object through its Action interface, without the pointer. The node must come from a
// read or search of the program still running, as its service and path are used as they stand.
bool pressAtspiNode(const AtspiNode& node, QString* why)
{
    if (node.service.isEmpty()) {
        *why = QStringLiteral("%1 \"%2\" was not found on the bus").arg(node.role, node.name);
        return false;
    }
    return atspiOnBus(why, [&](QDBusConnection& bus) {
        const QString action = QStringLiteral("org.a11y.atspi.Action");
        QDBusMessage list = QDBusMessage::createMethodCall(node.service, node.path, action, QStringLiteral("GetActions"));
        const QDBusMessage reply = bus.call(list, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            *why = QStringLiteral("%1 \"%2\" has no actions: %3").arg(node.role, node.name, reply.errorMessage());
            return false;
        }
        // An array of (localized name, description, key binding).
        QStringList names;
        const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QString name, description, keys;
            arg.beginStructure();
            arg >> name >> description >> keys;
            arg.endStructure();
            names << name;
        }
        arg.endArray();
        // DoAction takes an action's position, not its name. With the actions "SetFocus" and
        // "Press", indexOf gives 1 and action 1 is done. "Toggle" is the fallback for controls
        // that offer no "Press".
        qsizetype which = names.indexOf(QStringLiteral("Press"));
        if (which < 0)
            which = names.indexOf(QStringLiteral("Toggle"));
        if (which < 0) {
            *why = QStringLiteral("%1 \"%2\" cannot be pressed (its actions: %3)").arg(node.role, node.name, names.join(", "));
            return false;
        }
        QDBusMessage act = QDBusMessage::createMethodCall(node.service, node.path, action, QStringLiteral("DoAction"));
        act.setArguments({QVariant::fromValue(int(which))});
        const QDBusReply<bool> done = bus.call(act, QDBus::Block, 5000);
        // Two ways to fail: the call itself goes wrong, or the program answers false. In the
        // second case there is no D-Bus error, so the message ends without a reason.
        if (!done.isValid() || !done.value()) {
            *why = QStringLiteral("%1 \"%2\" refused its press: %3").arg(node.role, node.name, done.error().message());
            return false;
        }
        return true;
    });
}

// Asks the object to take the keyboard focus. True means the program accepted the request; whether
// the focus has arrived shows in the `focused` of a fresh readAtspiTree.
bool focusAtspiNode(const AtspiNode& node, QString* why)
{
    if (node.service.isEmpty()) {
        *why = QStringLiteral("%1 \"%2\" was not found on the bus").arg(node.role, node.name);
        return false;
    }
    return atspiOnBus(why, [&](QDBusConnection& bus) {
        QDBusMessage m = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.a11y.atspi.Component"),
                                                        QStringLiteral("GrabFocus"));
        const QDBusReply<bool> done = bus.call(m, QDBus::Block, 5000);
        if (!done.isValid() || !done.value()) {
            *why = QStringLiteral("%1 \"%2\" took no focus: %3").arg(node.role, node.name, done.error().message());
            return false;
        }
        return true;
    });
}

// The object's text content, as opposed to its name. An object with empty text gives an empty
// string, and nullopt is kept for a failed request.
std::optional<QString> atspiNodeText(const AtspiNode& node, QString* why)
{
    if (node.service.isEmpty()) {
        *why = QStringLiteral("%1 \"%2\" was not found on the bus").arg(node.role, node.name);
        return std::nullopt;
    }
    std::optional<QString> out;
    atspiOnBus(why, [&](QDBusConnection& bus) {
        QDBusMessage m = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.a11y.atspi.Text"),
                                                        QStringLiteral("GetText"));
        // From the first character to the end: AT-SPI takes an end offset of -1 as the end of the
        // text.
        m.setArguments({0, -1});
        const QDBusReply<QString> text = bus.call(m, QDBus::Block, 5000);
        if (!text.isValid()) {
            *why = QStringLiteral("%1 \"%2\" gave no text: %3").arg(node.role, node.name, text.error().message());
            return false;
        }
        out = text.value();
        return true;
    });
    return out;
}

// Gives nullopt, with the reason in `why`, when the bus or the application cannot be found. A tree
// cut off at `limit` is returned like a whole one.
std::optional<QList<AtspiNode>> readAtspiTree(const QString& appName, QString* why, int limit)
{
    QList<AtspiNode> out;
    if (!atspiOnApp(appName, why, [&](QDBusConnection& bus, const AtspiRef& app) { atspiWalk(bus, app, 0, out, limit); }))
        return std::nullopt;
    return out;
}

// An application without a match gives an empty list, while nullopt means it could not be reached
// at all; waitForAtspi relies on that difference.
std::optional<QList<AtspiNode>> findAtspi(const QString& appName, const QString& role, const QRegularExpression& name,
                                          QString* why)
{
    // `role` is a pattern for the whole role name. The brackets keep alternatives together: "push
    // button|button menu" matches either one in full, where without them each anchor would bind to
    // one side only. `name` is used as given, so callers anchor it themselves.
    const QRegularExpression roles(QStringLiteral("^(%1)$").arg(role));
    QList<AtspiNode> out;
    int seen = 0;
    if (!atspiOnApp(appName, why, [&](QDBusConnection& bus, const AtspiRef& app) { atspiSearch(bus, app, 0, roles, name, out, seen); }))
        return std::nullopt;
    return out;
}

// Searches until at least `atLeast` matches are showing, or, with 0, until none is. A program that
// is not on the bus does not count as showing none: that needs a search that reached it.
std::optional<QList<AtspiNode>> waitForAtspi(const QString& appName, const QString& role, const QRegularExpression& name,
                                             int atLeast, int timeoutMs, QString* why)
{
    std::optional<QList<AtspiNode>> last;
    for (QDeadlineTimer deadline(timeoutMs);;) {
        last = findAtspi(appName, role, name, why);
        if (last && (atLeast == 0 ? last->isEmpty() : last->size() >= atLeast))
            return last;
        // Tested after the search, so there is at least one look even with a timeout of 0, and one
        // more after the last pause.
        if (deadline.hasExpired())
            break;
        QThread::msleep(250);
    }
    // Without a list from the last search, `why` already holds the reason it failed and is left
    // alone.
    if (last)
        *why = QStringLiteral("%1 %2 \"%3\" showing, waited for %4").arg(last->size()).arg(role, name.pattern()).arg(atLeast);
    return std::nullopt;
}

// Reads the whole tree again for each try, as `ready` may judge several objects together. After a
// try that fails, `last` holds that tree in print, or why it could not be read, for the test's
// message; a first try that succeeds leaves it untouched.
std::optional<QList<AtspiNode>> waitForAtspiTree(const QString& appName,
                                                 const std::function<bool(const QList<AtspiNode>&)>& ready,
                                                 int timeoutMs, QString* last)
{
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QThread::msleep(300)) {
        QString why;
        const std::optional<QList<AtspiNode>> tree = readAtspiTree(appName, &why);
        if (tree && ready(*tree))
            return tree;
        *last = tree ? printAtspi(*tree) : why;
    }
    return std::nullopt;
}

// One line per node, indented by two spaces a level: a hidden button at depth 2 reads `    push
// button "Undo" (hidden)`. The parts are filled in by one arg() call, so a "%1" inside a name is
// printed as it is and not replaced.
QString printAtspi(const QList<AtspiNode>& nodes)
{
    QStringList lines;
    for (const AtspiNode& n : nodes)
        lines << QString(n.depth * 2, ' ')
                     + QStringLiteral("%1 \"%2\"%3%4%5")
                           .arg(n.role, n.name, n.description.isEmpty() ? QString() : QStringLiteral(" ") + n.description,
                                n.checked ? QStringLiteral(" (checked)") : QString(),
                                n.showing ? QString() : QStringLiteral(" (hidden)"));
    return lines.join('\n');
}

// Counts showing nodes only, with role and name compared in full, case included. An empty `name`
// counts the role under whatever name, so it cannot be used to look for nameless controls.
int countAtspi(const QList<AtspiNode>& nodes, const QString& role, const QString& name)
{
    int n = 0;
    for (const AtspiNode& node : nodes)
        if (node.showing && node.role == role && (name.isEmpty() || node.name == name))
            ++n;
    return n;
}
