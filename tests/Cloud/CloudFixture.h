// Cloud drives over the real rclone in a temporary home: rclone's
// configuration file lives there (RCLONE_CONFIG), rclone is reached through
// a wrapper that records every command line it is given, and loopback
// servers play the cloud: `rclone serve webdav` over a folder, and a server
// that accepts connections and never answers.
#pragma once

#include "Model/Cloud/CloudMount.h"
#include "Model/Cloud/CloudState.h"
#include "Platform/MountTable.h"
#include "Platform/Settings.h"
#include "Platform/TimerSource.h"
#include "tests/Drive/ScriptedPrompter.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// A free loopback port (bound, read, released).
inline quint16 freeLoopbackPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

// `rclone serve webdav` over `folder` on 127.0.0.1, with a user and password.
class WebdavServer {
public:
    WebdavServer(const QString& folder, const QString& user, const QString& pass) : port(freeLoopbackPort())
    {
        QDir().mkpath(folder);
        m_proc.setProcessChannelMode(QProcess::MergedChannels);
        m_proc.setStandardOutputFile(QProcess::nullDevice());
        // The server's own configuration, so it never reads the tests' one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RCLONE_CONFIG"), QStringLiteral("/dev/null"));
        // The password too stays off the command line (the tests look there).
        env.insert(QStringLiteral("RCLONE_USER"), user);
        env.insert(QStringLiteral("RCLONE_PASS"), pass);
        m_proc.setProcessEnvironment(env);
        m_proc.start(QStringLiteral("/usr/bin/rclone"), {QStringLiteral("serve"), QStringLiteral("webdav"), folder,
                                                         QStringLiteral("--addr"),
                                                         QStringLiteral("127.0.0.1:%1").arg(port)});
        ready = m_proc.waitForStarted() && waitUntil([this] {
                    QTcpSocket s;
                    s.connectToHost(QHostAddress::LocalHost, port);
                    return s.waitForConnected(200);
                });
    }
    ~WebdavServer()
    {
        m_proc.terminate();
        if (!m_proc.waitForFinished(5000))
            m_proc.kill();
        m_proc.waitForFinished(2000);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    quint16 port;
    bool ready = false;

private:
    QProcess m_proc;
};

// Accepts connections (the system's backlog does) and never says a word.
class SilentServer {
public:
    SilentServer() { m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

class CloudTest : public ::testing::Test {
protected:
    CloudTest()
        : m_config("RCLONE_CONFIG", configPath().toUtf8()), m_rclone("KORVANE_RCLONE", QByteArray())
    {
        QDir().mkpath(home.root() + QStringLiteral("/rclone"));
        QDir().mkpath(home.root() + QStringLiteral("/bin"));
        QFile wrapper(wrapperPath());
        wrapper.open(QIODevice::WriteOnly);
        wrapper.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\nexec /usr/bin/rclone \"$@\"\n")
                          .arg(argvLogPath())
                          .toUtf8());
        wrapper.close();
        wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("KORVANE_RCLONE", wrapperPath().toUtf8());
    }

    ~CloudTest() override
    {
        // Nothing mounted outlives the test.
        for (const MountTable::Mount& m : MountTable::current())
            if (m.mountPoint.startsWith(home.root()))
                QProcess::execute(QStringLiteral("/usr/bin/fusermount3"), {QStringLiteral("-uz"), m.mountPoint});
    }

    QString configPath() const { return home.root() + QStringLiteral("/rclone/rclone.conf"); }
    QString wrapperPath() const { return home.root() + QStringLiteral("/bin/rclone"); }
    QString argvLogPath() const { return home.root() + QStringLiteral("/argv.log"); }
    QString argvLog() const
    {
        QFile f(argvLogPath());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    QString configText() const
    {
        QFile f(configPath());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    // A script standing in for rclone.
    void fakeRclone(const QByteArray& script)
    {
        const QString path = home.root() + QStringLiteral("/bin/fake-rclone");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + script);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("KORVANE_RCLONE", path.toUtf8());
    }

    TempHome home;

private:
    ScopedEnv m_config;
    ScopedEnv m_rclone;
};

// The state as the application makes it, with recorded toasts, reveals and
// index sources, a scripted prompter and short time-outs.
class CloudStateTest : public CloudTest {
protected:
    CloudState& make()
    {
        FeatureContext context;
        context.settings = &settings;
        context.timers = &timers;
        context.toast = [this](const QString& m) { toasts << m; };
        CloudState::Services s;
        s.prompter = &prompter;
        s.reveal = [this](const QString& path) { revealed << path; };
        s.roots = [this] { return roots; };
        s.setRoots = [this](const QList<SuggestedRoot>& r) { roots = r; };
        s.mountTimeoutMs = mountTimeoutMs;
        s.unmountTimeoutMs = unmountTimeoutMs;
        state = std::make_unique<CloudState>(context, s);
        return *state;
    }

    ~CloudStateTest() override
    {
        if (state) {
            bool done = false;
            state->unmountAll([&] { done = true; });
            waitUntil([&] { return done; }, 30'000);
            state.reset();
        }
    }

    // Waits for the next toast (after those seen so far) and gives it.
    QString nextToast(int ms = 30'000)
    {
        const qsizetype seen = toasts.size();
        if (!waitUntil([&] { return toasts.size() > seen; }, ms))
            return QStringLiteral("(no toast)");
        return toasts.last();
    }

    bool refreshed(CloudState& s)
    {
        bool done = false;
        auto c = QObject::connect(&s, &CloudState::refreshed, [&] { done = true; });
        s.refreshCloud();
        const bool ok = waitUntil([&] { return done; });
        QObject::disconnect(c);
        return ok;
    }

    QStringList remoteNames(const CloudState& s) const
    {
        QStringList out;
        for (const CloudMount::Remote& r : s.cloudRemotes())
            out << r.name;
        return out;
    }

    Settings settings;
    TimerSource timers;
    ScriptedPrompter prompter;
    int mountTimeoutMs = 20'000;
    int unmountTimeoutMs = 20'000;
    QStringList toasts;
    QStringList revealed;
    QList<SuggestedRoot> roots;
    std::unique_ptr<CloudState> state;
};
