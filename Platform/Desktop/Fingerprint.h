// The fingerprint reader through fprintd (net.reactivated.Fprint on the
// system bus): whether this user has an enrolled finger on the default
// reader, and one verification of any of them. Where fprintd is not
// installed, or no reader or no finger is there, the reader is unavailable
// at once and nothing waits.
//
// Verification blocks until fprintd reports a final result (the user touched
// the reader, or it gave up) or the time-out passes, so it never runs on the
// main thread. The bus and service are given so that tests can stand a small
// fprintd of their own on a private session bus.
#pragma once

#include <QDBusConnection>
#include <QString>

class Fingerprint {
public:
    static constexpr int defaultTimeoutMs = 30000;

    explicit Fingerprint(QDBusConnection bus = QDBusConnection::systemBus(),
                         QString service = QStringLiteral("net.reactivated.Fprint"), int timeoutMs = defaultTimeoutMs);

    // The default reader has at least one enrolled finger of this user.
    bool available() const;
    // Claims the default reader, verifies any enrolled finger and releases
    // it again; true only on a match. False at once when unavailable, and on
    // the main thread.
    bool verify() const;

private:
    QString defaultDevice() const;

    QDBusConnection m_bus;
    QString m_service;
    int m_timeoutMs;
};
