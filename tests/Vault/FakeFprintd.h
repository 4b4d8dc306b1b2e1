// A small fprintd on the test's session bus: a manager with one default
// reader whose enrolled fingers and verification results the test sets, and
// which records every call it was asked. It serves on the thread that made it
// (the test's main thread), so the checks under test run on a worker.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTimer>
#include <QUuid>

class FakeFprintdDevice : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.reactivated.Fprint.Device")
public:
    QStringList fingers;                    // enrolled fingers of every user
    QList<QPair<QString, bool>> statuses;   // sent after VerifyStart, in order
    bool busy = false;                      // Claim fails as when another program holds it
    QStringList calls;

public slots:
    QStringList ListEnrolledFingers(const QString& user)
    {
        calls << QStringLiteral("ListEnrolledFingers ") + user;
        return fingers;
    }
    void Claim(const QString& user)
    {
        calls << QStringLiteral("Claim ") + user;
        if (busy)
            sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.AlreadyInUse"), QStringLiteral("in use"));
    }
    void Release() { calls << QStringLiteral("Release"); }
    void VerifyStart(const QString& finger)
    {
        calls << QStringLiteral("VerifyStart ") + finger;
        QTimer::singleShot(0, this, [this] {
            for (const auto& s : statuses)
                emit VerifyStatus(s.first, s.second);
        });
    }
    void VerifyStop() { calls << QStringLiteral("VerifyStop"); }

signals:
    void VerifyStatus(const QString& result, bool done);
};

class FakeFprintdManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.reactivated.Fprint.Manager")
public:
    bool hasDevice = true;

public slots:
    QDBusObjectPath GetDefaultDevice()
    {
        if (!hasDevice)
            sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.NoSuchDevice"), QStringLiteral("no reader"));
        return QDBusObjectPath(QStringLiteral("/net/reactivated/Fprint/Device/0"));
    }
};

// Owns a bus name of its own (tests of several programs share one session
// bus) on a connection of its own.
class FakeFprintd {
public:
    FakeFprintd()
        : connectionName(QStringLiteral("fake-fprintd-") + QUuid::createUuid().toString(QUuid::Id128)),
          service(QStringLiteral("net.reactivated.Fprint.Test.x") + QUuid::createUuid().toString(QUuid::Id128)),
          bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
    {
        const auto exports = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals;
        ok = bus.isConnected() && bus.registerObject(QStringLiteral("/net/reactivated/Fprint/Manager"), &manager, exports)
            && bus.registerObject(QStringLiteral("/net/reactivated/Fprint/Device/0"), &device, exports)
            && bus.registerService(service);
    }
    ~FakeFprintd()
    {
        bus.unregisterService(service);
        bus.unregisterObject(QStringLiteral("/net/reactivated/Fprint/Device/0"));
        bus.unregisterObject(QStringLiteral("/net/reactivated/Fprint/Manager"));
        QDBusConnection::disconnectFromBus(connectionName);
    }
    FakeFprintd(const FakeFprintd&) = delete;
    FakeFprintd& operator=(const FakeFprintd&) = delete;

    QString connectionName;
    QString service;
    QDBusConnection bus;
    FakeFprintdManager manager;
    FakeFprintdDevice device;
    bool ok = false;
};
