#include "Platform/Desktop/SleepInhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QMutex>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One inhibitor: the descriptor logind handed out, once it has answered.
struct Hold {
    QMutex lock;
    int fd = -1;
    bool released = false;

    void release()
    {
        QMutexLocker locker(&lock);
        released = true;
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    void take(int descriptor)
    {
        QMutexLocker locker(&lock);
        if (released || descriptor < 0) {
            if (descriptor >= 0)
                ::close(descriptor);
            return;
        }
        fd = descriptor;
    }
};

} // namespace

SleepInhibitor::SleepInhibitor() : SleepInhibitor(QDBusConnection::systemBus()) {}

SleepInhibitor::SleepInhibitor(QDBusConnection bus, QString service) : m_bus(std::move(bus)), m_service(std::move(service))
{
}

std::function<void()> SleepInhibitor::hold(const QString& reason, std::function<void(bool granted)> answered) const
{
    auto hold = std::make_shared<Hold>();
    auto release = [hold] { hold->release(); };
    if (!m_bus.isConnected()) {
        if (answered)
            answered(false);
        return release;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("Korvane") << reason << QStringLiteral("block");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [hold, answered = std::move(answered)](QDBusPendingCallWatcher* w) {
                         QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
                         // No logind, or it said no: the job runs without an
                         // inhibitor. The copy is closed on exec, so no child
                         // process keeps it alive.
                         const bool granted = !reply.isError() && reply.value().isValid();
                         if (granted)
                             hold->take(::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0));
                         if (answered)
                             answered(granted);
                         w->deleteLater();
                     });
    return release;
}
