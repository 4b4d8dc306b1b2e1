#include "tests/Journeys/JourneyBus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace {

bool busNameOwned(const JourneyBus& bus, const QString& name)
{
    QString out;
    bus.run(QStringLiteral("gdbus"),
            {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), QStringLiteral("org.freedesktop.DBus"),
             QStringLiteral("--object-path"), QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
             QStringLiteral("org.freedesktop.DBus.NameHasOwner"), name},
            {}, 10000, &out);
    return out.contains(QStringLiteral("true"));
}

} // namespace

JourneyBus::JourneyBus(const QProcessEnvironment& env, const QString& runtimeDir) : m_runtime(runtimeDir), m_env(env)
{
    QDir().mkpath(m_runtime);
    QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    m_env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
}

JourneyBus::~JourneyBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
    // A keyring daemon ends with its bus; one that never got onto it (it
    // found another bus's daemon) or a prompt may not: those are ended here.
    for (QDeadlineTimer deadline(3000); !programsOfRuntime().isEmpty() && !deadline.hasExpired();)
        QThread::msleep(100);
    for (int signal : {SIGTERM, SIGKILL}) {
        const QList<qint64> left = programsOfRuntime();
        for (qint64 pid : left)
            ::kill(pid_t(pid), signal);
        for (QDeadlineTimer deadline(3000); !programsOfRuntime().isEmpty() && !deadline.hasExpired();)
            QThread::msleep(100);
    }
}

bool JourneyBus::start()
{
    const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (dbus.isEmpty()) {
        m_why = QStringLiteral("dbus-daemon is not installed (scripts/setup.sh installs it)");
        return false;
    }
    m_daemon.setProcessEnvironment(m_env);
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    // Under scripts/test.sh the bus may activate only the services the tests
    // use (no desktop portals, which would mount a file system in the
    // runtime folder and outlive the journey).
    const QString config = qEnvironmentVariable("KORVANE_TEST_BUS_CONFIG");
    m_daemon.start(dbus, {config.isEmpty() ? QStringLiteral("--session") : QStringLiteral("--config-file=") + config,
                          QStringLiteral("--nofork"), QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000)) {
        m_why = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    QByteArray line;
    for (QDeadlineTimer deadline(20000); !line.endsWith('\n') && !deadline.hasExpired();)
        if (m_daemon.waitForReadyRead(200))
            line += m_daemon.readAllStandardOutput();
    m_address = QString::fromUtf8(line.trimmed());
    if (m_address.isEmpty()) {
        m_why = QStringLiteral("dbus-daemon gave no address");
        return false;
    }
    return true;
}

QProcessEnvironment JourneyBus::environment() const
{
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    return env;
}

int JourneyBus::run(const QString& program, const QStringList& args, const QByteArray& input, int timeoutMs,
                    QString* out) const
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    const bool ended = p.waitForFinished(timeoutMs);
    if (!ended) {
        p.kill();
        p.waitForFinished(5000);
    }
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool JourneyBus::startUnlockedKeyring(const QString& password)
{
    // The daemon forks and its first process ends once the second runs.
    if (run(QStringLiteral("gnome-keyring-daemon"), {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")},
            password.toUtf8())
        != 0) {
        m_why = QStringLiteral("gnome-keyring-daemon did not start");
        return false;
    }
    for (QDeadlineTimer deadline(20000); !deadline.hasExpired(); QThread::msleep(100))
        if (busNameOwned(*this, QStringLiteral("org.freedesktop.secrets")))
            return true;
    m_why = QStringLiteral("the keyring daemon did not take the Secret Service name");
    return false;
}

bool JourneyBus::setActivationEnvironment(const QStringList& vars)
{
    return run(QStringLiteral("dbus-update-activation-environment"), vars) == 0;
}

QList<qint64> JourneyBus::programsOfRuntime() const
{
    const QByteArray wanted = "XDG_RUNTIME_DIR=" + QFile::encodeName(m_runtime);
    QList<qint64> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == QCoreApplication::applicationPid())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        // A zombie has no environment left; it is gone already.
        if (environ.readAll().split('\0').contains(wanted))
            out << pid;
    }
    return out;
}

SessionBusOverride::SessionBusOverride(const QString& address)
    : m_had(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")), m_old(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
}

SessionBusOverride::~SessionBusOverride()
{
    if (m_had)
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_old);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

bool makeLockedLoginKeyring(const QString& runtimeDir, const QString& password,
                            const QList<std::pair<QStringList, QString>>& items, QString* why)
{
    {
        JourneyBus bus(QProcessEnvironment::systemEnvironment(), runtimeDir);
        if (!bus.start() || !bus.startUnlockedKeyring(password)) {
            *why = bus.why();
            return false;
        }
        for (const auto& [attributes, secret] : items)
            if (bus.run(QStringLiteral("secret-tool"), QStringList{QStringLiteral("store"), QStringLiteral("--label=Korvane")} + attributes,
                        secret.toUtf8())
                != 0) {
                *why = QStringLiteral("secret-tool could not store a secret");
                return false;
            }
    }
    const QString dataHome = qEnvironmentVariableIsEmpty("XDG_DATA_HOME")
                               ? QDir::homePath() + QStringLiteral("/.local/share")
                               : qEnvironmentVariable("XDG_DATA_HOME");
    if (!QFile::exists(dataHome + QStringLiteral("/keyrings/login.keyring"))) {
        *why = QStringLiteral("no login keyring was written");
        return false;
    }
    return true;
}
