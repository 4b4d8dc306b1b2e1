#include "Platform/Desktop/Fingerprint.h"

#include "Platform/Desktop/LoginPassword.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {

const QString managerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString managerInterface = QStringLiteral("net.reactivated.Fprint.Manager");
const QString deviceInterface = QStringLiteral("net.reactivated.Fprint.Device");
// fprintd starts on the first call (bus activation); a reader answers quickly.
constexpr int callTimeoutMs = 10000;

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

// Receives the reader's VerifyStatus signals on the verifying thread and ends
// its wait at the final one.
class FingerprintVerifyWait : public QObject {
    Q_OBJECT
public:
    QEventLoop loop;
    bool matched = false;

public slots:
    void status(const QString& result, bool done)
    {
        if (!done)
            return; // "verify-retry-scan" and the like: the user tries again
        matched = result == QLatin1String("verify-match");
        loop.quit();
    }
};

Fingerprint::Fingerprint(QDBusConnection bus, QString service, int timeoutMs)
    : m_bus(std::move(bus)), m_service(std::move(service)), m_timeoutMs(timeoutMs)
{
}

QString Fingerprint::defaultDevice() const
{
    if (!m_bus.isConnected())
        return {};
    const QDBusMessage reply = m_bus.call(
        QDBusMessage::createMethodCall(m_service, managerPath, managerInterface, QStringLiteral("GetDefaultDevice")),
        QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
}

bool Fingerprint::available() const
{
    const QString device = defaultDevice();
    if (device.isEmpty())
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_service, device, deviceInterface, QStringLiteral("ListEnrolledFingers"));
    call << LoginPassword::currentUser();
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, callTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && !reply.arguments().constFirst().toStringList().isEmpty();
}

bool Fingerprint::verify() const
{
    if (onMainThread())
        return false;
    const QString device = defaultDevice();
    if (device.isEmpty())
        return false;
    const auto callDevice = [&](const QString& method, const QVariantList& args = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(m_service, device, deviceInterface, method);
        call.setArguments(args);
        return m_bus.call(call, QDBus::Block, callTimeoutMs).type() == QDBusMessage::ReplyMessage;
    };
    if (!callDevice(QStringLiteral("Claim"), {LoginPassword::currentUser()}))
        return false;

    FingerprintVerifyWait wait;
    QDBusConnection bus = m_bus;
    bus.connect(m_service, device, deviceInterface, QStringLiteral("VerifyStatus"), &wait,
                SLOT(status(QString, bool)));
    bool matched = false;
    if (callDevice(QStringLiteral("VerifyStart"), {QStringLiteral("any")})) {
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, &wait.loop, &QEventLoop::quit);
        giveUp.start(m_timeoutMs);
        wait.loop.exec();
        matched = wait.matched;
        callDevice(QStringLiteral("VerifyStop"));
    }
    bus.disconnect(m_service, device, deviceInterface, QStringLiteral("VerifyStatus"), &wait,
                   SLOT(status(QString, bool)));
    callDevice(QStringLiteral("Release"));
    return matched;
}

#include "Fingerprint.moc"
