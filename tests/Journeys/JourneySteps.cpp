#include "tests/Journeys/JourneySteps.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <functional>

namespace {

const QString kStepsAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kStepsBusName = QStringLiteral("korvane-journey-steps");

struct StepsRef {
    QString service;
    QString path;
};

QDBusMessage stepsCall(QDBusConnection& bus, const StepsRef& ref, const QString& iface, const QString& method,
                       const QVariantList& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(ref.service, ref.path, iface, method);
    m.setArguments(args);
    return bus.call(m, QDBus::Block, 5000);
}

QString stepsName(QDBusConnection& bus, const StepsRef& ref)
{
    const QDBusMessage reply = stepsCall(bus, ref, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                         {kStepsAccessible, QStringLiteral("Name")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

QList<StepsRef> stepsChildren(QDBusConnection& bus, const StepsRef& ref)
{
    const QDBusMessage reply = stepsCall(bus, ref, kStepsAccessible, QStringLiteral("GetChildren"));
    QList<StepsRef> out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return out;
    const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        StepsRef child;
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

bool stepsShowing(QDBusConnection& bus, const StepsRef& ref)
{
    const QDBusMessage reply = stepsCall(bus, ref, kStepsAccessible, QStringLiteral("GetState"));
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
    return !words.isEmpty() && (words.first() & (1u << 25)); // "showing"
}

QRect stepsExtents(QDBusConnection& bus, const StepsRef& ref)
{
    // Screen coordinates (type 0).
    const QDBusMessage reply = stepsCall(bus, ref, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"),
                                         {QVariant::fromValue(uint(0))});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
    int x = 0, y = 0, w = 0, h = 0;
    arg.beginStructure();
    arg >> x >> y >> w >> h;
    arg.endStructure();
    return QRect(x, y, w, h);
}

void stepsWalk(QDBusConnection& bus, const StepsRef& ref, int depth, const QString& role, const QRegularExpression& name,
               QList<JourneyControl>& out, int& seen)
{
    if (++seen > 6000 || depth > 60)
        return;
    // (A container of no size of its own is not "showing" while what it
    // holds is: the whole tree is read.)
    const QDBusReply<QString> r = stepsCall(bus, ref, kStepsAccessible, QStringLiteral("GetRoleName"));
    if (r.isValid() && QRegularExpression(QStringLiteral("^(%1)$").arg(role)).match(r.value()).hasMatch()) {
        const QString n = stepsName(bus, ref);
        if (name.match(n).hasMatch() && stepsShowing(bus, ref))
            out << JourneyControl{r.value(), n, stepsExtents(bus, ref), true};
    }
    for (const StepsRef& child : stepsChildren(bus, ref))
        stepsWalk(bus, child, depth + 1, role, name, out, seen);
}

} // namespace

std::optional<QList<JourneyControl>> journeyControls(const QString& appName, const QString& role,
                                                     const QRegularExpression& name, QString* why)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = QDBusConnection::sessionBus().call(ask, QDBus::Block, 10000);
    if (!address.isValid()) {
        *why = QStringLiteral("no accessibility bus: ") + address.error().message();
        return std::nullopt;
    }
    // One connection for each bus (each desktop's session has its own).
    static QString connectedTo;
    static int connections = 0;
    static QString connectionName;
    if (connectedTo != address.value()) {
        if (!connectionName.isEmpty())
            QDBusConnection::disconnectFromBus(connectionName);
        connectionName = kStepsBusName + QString::number(++connections);
        connectedTo = address.value();
        QDBusConnection::connectToBus(address.value(), connectionName);
    }
    QDBusConnection bus(connectionName);
    if (!bus.isConnected()) {
        connectedTo.clear();
        *why = QStringLiteral("cannot connect to the accessibility bus");
        return std::nullopt;
    }
    const StepsRef desktop{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    QStringList seenApps;
    for (const StepsRef& app : stepsChildren(bus, desktop)) {
        seenApps << stepsName(bus, app);
        if (seenApps.last() != appName)
            continue;
        QList<JourneyControl> out;
        int seen = 0;
        stepsWalk(bus, app, 0, role, name, out, seen);
        return out;
    }
    const QDBusMessage reply = stepsCall(bus, desktop, kStepsAccessible, QStringLiteral("GetChildren"));
    *why = QStringLiteral("no application \"%1\" on the accessibility bus (there: %2; %3)")
               .arg(appName, seenApps.join(", "), reply.errorMessage());
    return std::nullopt;
}

std::optional<QList<JourneyControl>> journeyWaitControls(const QString& role, const QRegularExpression& name,
                                                         const std::function<bool(const QList<JourneyControl>&)>& ready,
                                                         int timeoutMs, QString* why)
{
    std::optional<QList<JourneyControl>> last;
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QThread::msleep(300)) {
        if (std::optional<QList<JourneyControl>> now = journeyControls(QStringLiteral("Korvane"), role, name, why)) {
            last = now;
            if (ready(*now))
                return now;
        }
    }
    if (last) {
        QStringList names;
        for (const JourneyControl& c : *last)
            names << c.name;
        *why = QStringLiteral("%1 of role %2 showing: %3").arg(last->size()).arg(role, names.join(" | "));
    }
    return std::nullopt;
}

bool journeyClickControl(const JourneyDesktop& desktop, const QString& role, const QRegularExpression& name,
                         int timeoutMs, QString* why)
{
    const std::optional<QList<JourneyControl>> found = journeyWaitControls(
        role, name,
        [](const QList<JourneyControl>& cs) { return !cs.isEmpty() && !cs.first().box.isEmpty(); }, timeoutMs, why);
    if (!found)
        return false;
    desktop.click(found->first().box.center());
    return true;
}

std::optional<QPoint> journeyWaitWords(const JourneyDesktop& desktop, const QString& words, int timeoutMs)
{
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QThread::msleep(200))
        if (std::optional<QPoint> at = desktop.findWords(words))
            return at;
    return std::nullopt;
}

QString journeyReadArea(const JourneyDesktop& desktop, const QRect& area, int scale)
{
    const QString file = desktop.environment().value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/area.png");
    QProcess grab;
    grab.setProcessEnvironment(desktop.environment());
    grab.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("x11grab"),
                QStringLiteral("-video_size"), QStringLiteral("%1x%2").arg(area.width()).arg(area.height()),
                QStringLiteral("-i"), QStringLiteral("%1+%2,%3").arg(desktop.display()).arg(area.x()).arg(area.y()),
                QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                QStringLiteral("scale=iw*%1:ih*%1:flags=lanczos").arg(scale), QStringLiteral("-y"), file});
    if (!grab.waitForFinished(20000) || grab.exitCode() != 0)
        return {};
    QProcess ocr;
    ocr.setProcessEnvironment(desktop.environment());
    ocr.start(QStringLiteral("tesseract"), {file, QStringLiteral("-"), QStringLiteral("--psm"), QStringLiteral("6")});
    if (!ocr.waitForFinished(30000))
        return {};
    return QString::fromUtf8(ocr.readAllStandardOutput());
}

std::optional<int> journeyFoundCount(const JourneyDesktop& desktop, const QRect& field, QString* read)
{
    // The line under the field: "Matching names & content  12 found".
    const QRect line(field.left(), field.bottom() + 8, field.width() * 2 / 3, 44);
    static const QRegularExpression found(QStringLiteral("(\\d[\\d,]*) found"));
    const QString text = journeyReadArea(desktop, line);
    if (read)
        *read = QStringLiteral("(%1,%2 %3x%4) ").arg(line.x()).arg(line.y()).arg(line.width()).arg(line.height()) + text;
    const QRegularExpressionMatch m = found.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).remove(QLatin1Char(',')).toInt();
}

bool journeyWaitFound(const JourneyDesktop& desktop, const QRect& field, int count, int timeoutMs, QString* lastRead)
{
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QThread::msleep(200))
        if (journeyFoundCount(desktop, field, lastRead) == count)
            return true;
    return false;
}

void journeyXdotool(const JourneyDesktop& desktop, const QStringList& args)
{
    QProcess p;
    p.setProcessEnvironment(desktop.environment());
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
    }
}

void journeyPointAt(const JourneyDesktop& desktop, QPoint at)
{
    journeyXdotool(desktop, {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

QString journeyRecordingOpener(const QString& folder, const QString& record)
{
    QDir().mkpath(folder);
    const QString script = folder + QStringLiteral("/xdg-open");
    writeFile(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\nexit 0\n").arg(record).toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}
