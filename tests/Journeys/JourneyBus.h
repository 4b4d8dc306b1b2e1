// Session buses of a journey's own, for the keyring as a desktop has it: a
// bus whose keyring daemon is started unlocked, one where the daemon is only
// started on demand (and then asks for its password, or finds the daemon of
// another bus in the way), and a keyring created with a password beforehand.
//
// The services a bus starts on demand (the keyring daemon, its password
// prompt) get the bus's own environment, so each bus is made with the
// runtime folder, home and display its services are to see.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class JourneyBus {
public:
    // A bus for programs with `env`; its runtime folder is `runtimeDir`
    // (made, private, when missing). Nothing runs until start().
    JourneyBus(const QProcessEnvironment& env, const QString& runtimeDir);
    // Ends the bus and every program that runs with its runtime folder (the
    // keyring daemons it started, their prompts).
    ~JourneyBus();
    JourneyBus(const JourneyBus&) = delete;
    JourneyBus& operator=(const JourneyBus&) = delete;

    bool start();
    QString why() const { return m_why; }
    QString address() const { return m_address; }
    // The environment of programs on this bus.
    QProcessEnvironment environment() const;

    // Runs `program` on this bus with `input` on its standard input; its exit
    // code (-1 when it did not end in time); its standard output in `out`.
    int run(const QString& program, const QStringList& args, const QByteArray& input = {}, int timeoutMs = 20000,
            QString* out = nullptr) const;
    // Starts the keyring daemon on this bus, unlocked with `password` (the
    // login keyring is created with it when there is none), as a desktop
    // session does at log-in.
    bool startUnlockedKeyring(const QString& password);
    // Makes services started on demand from now on see `vars` ("NAME=value").
    bool setActivationEnvironment(const QStringList& vars);
    // Ids of the programs still running with this bus's runtime folder.
    QList<qint64> programsOfRuntime() const;

private:
    QString m_runtime;
    QProcessEnvironment m_env;
    QProcess m_daemon;
    QString m_address;
    QString m_why;
};

// Programs started from this test process (a JourneyDesktop and what it
// starts) are on the bus at `address` while this lives.
class SessionBusOverride {
public:
    explicit SessionBusOverride(const QString& address);
    ~SessionBusOverride();
    SessionBusOverride(const SessionBusOverride&) = delete;
    SessionBusOverride& operator=(const SessionBusOverride&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

// Creates the login keyring in the current home ($HOME / $XDG_DATA_HOME)
// with `password`, holding the secrets `items` (attribute lists for
// secret-tool, each followed by its secret), on a bus of its own that ends
// before this returns: the keyring is left locked on disk.
bool makeLockedLoginKeyring(const QString& runtimeDir, const QString& password,
                            const QList<std::pair<QStringList, QString>>& items, QString* why);
