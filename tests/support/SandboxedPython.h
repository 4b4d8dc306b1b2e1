// The real private Python environment for tests of sandboxed scripts: whether
// scripts can run on this machine at all, and making one environment (once
// per suite: making it checks the imports, which takes a few seconds).
#pragma once

#include "Model/Preferences/PythonRuntime.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace SandboxedPython {

// Why scripts cannot run here (no bubblewrap, no namespaces for it, no
// Debian python packages); empty when they can.
inline QString unavailableReason()
{
    if (!QFileInfo(QStringLiteral("/usr/bin/bwrap")).isExecutable())
        return QStringLiteral("bubblewrap is not installed (scripts/setup.sh)");
    QProcess sandbox;
    sandbox.start(QStringLiteral("/usr/bin/bwrap"), {"--unshare-all", "--ro-bind", "/", "/", "/bin/true"});
    if (!sandbox.waitForFinished(60000) || sandbox.exitStatus() != QProcess::NormalExit || sandbox.exitCode() != 0)
        return QStringLiteral("bubblewrap cannot make its namespaces on this machine: ")
               + QString::fromLocal8Bit(sandbox.readAllStandardError()).trimmed();
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {"-c", "import venv, pandas, matplotlib, openpyxl"});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("Debian's python3 with pandas, matplotlib and openpyxl is not installed");
    return {};
}

// Makes a ready environment in `folder`; empty on success, else why not.
inline QString make(const QString& folder)
{
    const PythonRuntime maker({folder, {"/usr/bin/python3"}, 120000});
    QStringList log;
    if (const auto failure = maker.bootstrap([&](const QString& l) { log << l; }))
        return QStringLiteral("the environment could not be made: ") + *failure + "\n" + log.join('\n');
    return {};
}

// A fixture base whose suite shares one real environment, made once (making
// it checks the imports, which takes a few seconds); its tests skip with the
// reason when scripts cannot run here.
template <class Base = ::testing::Test>
class Suite : public Base {
protected:
    static inline QTemporaryDir* envDir = nullptr;
    static inline QString skipReason;

    static void SetUpTestSuite()
    {
        skipReason = unavailableReason();
        if (!skipReason.isEmpty())
            return;
        envDir = new QTemporaryDir;
        skipReason = make(venv());
    }
    static void TearDownTestSuite()
    {
        delete envDir;
        envDir = nullptr;
    }
    void SetUp() override
    {
        if (!skipReason.isEmpty())
            GTEST_SKIP() << skipReason.toStdString();
        Base::SetUp();
    }
    // The environment's folder.
    static QString venv() { return envDir->path() + QStringLiteral("/venv"); }
};

} // namespace SandboxedPython
