#include "tests/Journeys/AtspiTree.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

struct AtspiRef {
    QString service;
    QString path;
};

QDBusMessage atspiCall(QDBusConnection& bus, const AtspiRef& ref, const QString& method, const QVariantList& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(ref.service, ref.path, kAccessible, method);
    m.setArguments(args);
    return bus.call(m, QDBus::Block, 5000);
}

QString atspiText(QDBusConnection& bus, const AtspiRef& ref, const QString& name)
{
    QDBusMessage m = QDBusMessage::createMethodCall(ref.service, ref.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
    m.setArguments({kAccessible, name});
    const QDBusMessage reply = bus.call(m, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

// The children as (bus name, object path) pairs.
QList<AtspiRef> atspiChildren(QDBusConnection& bus, const AtspiRef& ref)
{
    const QDBusMessage reply = atspiCall(bus, ref, QStringLiteral("GetChildren"));
    QList<AtspiRef> out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return out;
    const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        AtspiRef child;
        QDBusObjectPath path;
        arg.beginStructure();
        arg >> child.service >> path;
        arg.endStructure();
        child.path = path.path();
        out << child;
    }
    arg.endArray();
    return out;
}

bool atspiShowing(QDBusConnection& bus, const AtspiRef& ref)
{
    // The state set is two 32-bit words; "showing" is state 25.
    const QDBusMessage reply = atspiCall(bus, ref, QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
    QList<uint> words;
    arg.beginArray();
    while (!arg.atEnd()) {
        uint w = 0;
        arg >> w;
        words << w;
    }
    arg.endArray();
    return !words.isEmpty() && (words.first() & (1u << 25));
}

void atspiWalk(QDBusConnection& bus, const AtspiRef& ref, int depth, QList<AtspiNode>& out, int limit)
{
    if (out.size() >= limit || depth > 60)
        return;
    AtspiNode node;
    const QDBusReply<QString> role = atspiCall(bus, ref, QStringLiteral("GetRoleName"));
    node.role = role.isValid() ? role.value() : QString();
    node.name = atspiText(bus, ref, QStringLiteral("Name"));
    node.description = atspiText(bus, ref, QStringLiteral("Description"));
    node.showing = atspiShowing(bus, ref);
    node.depth = depth;
    out << node;
    for (const AtspiRef& child : atspiChildren(bus, ref))
        atspiWalk(bus, child, depth + 1, out, limit);
}

} // namespace

std::optional<QList<AtspiNode>> readAtspiTree(const QString& appName, QString* why, int limit)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = QDBusConnection::sessionBus().call(ask, QDBus::Block, 10000);
    if (!address.isValid()) {
        *why = QStringLiteral("no accessibility bus: ") + address.error().message();
        return std::nullopt;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("korvane-journey-atspi"));
    if (!bus.isConnected()) {
        *why = QStringLiteral("cannot connect to the accessibility bus at ") + address.value();
        return std::nullopt;
    }
    const AtspiRef desktop{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    QStringList seen;
    for (const AtspiRef& app : atspiChildren(bus, desktop)) {
        const QString name = atspiText(bus, app, QStringLiteral("Name"));
        seen << name;
        if (name != appName)
            continue;
        QList<AtspiNode> out;
        atspiWalk(bus, app, 0, out, limit);
        QDBusConnection::disconnectFromBus(QStringLiteral("korvane-journey-atspi"));
        return out;
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("korvane-journey-atspi"));
    *why = QStringLiteral("no application \"%1\" on the accessibility bus (there: %2)").arg(appName, seen.join(", "));
    return std::nullopt;
}

int countAtspi(const QList<AtspiNode>& nodes, const QString& role, const QString& name)
{
    int n = 0;
    for (const AtspiNode& node : nodes)
        if (node.showing && node.role == role && (name.isEmpty() || node.name == name))
            ++n;
    return n;
}
