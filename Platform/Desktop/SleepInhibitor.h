// Keeps the machine from idle sleep and from suspending while a long job runs
// (a Slack download and its indexing): a logind "block" inhibitor for
// "sleep:idle", taken with Inhibit on the system bus and held as long as its
// file descriptor stays open. Where there is no logind (no system bus, a
// container) holding does nothing and the job runs all the same.
#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>

class SleepInhibitor {
public:
    // The system bus's logind.
    SleepInhibitor();
    // Another bus with a service answering as logind does (tests).
    explicit SleepInhibitor(QDBusConnection bus, QString service = QStringLiteral("org.freedesktop.login1"));

    // Asks for an inhibitor ("Korvane", `reason`) and returns at once; the
    // returned function gives it up (or drops it as soon as logind's answer
    // arrives, when released before). Calling it again does nothing; any
    // thread. Asking needs the calling thread's event loop. `answered`, when
    // given, learns on that thread whether an inhibitor was granted.
    std::function<void()> hold(const QString& reason, std::function<void(bool granted)> answered = {}) const;

private:
    QDBusConnection m_bus;
    QString m_service;
};
