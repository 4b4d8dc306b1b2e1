// The real private Python environment for tests of sandboxed scripts: whether
// scripts can run on this machine at all, and making one environment (once
// per suite: making it checks the imports, which takes a few seconds).
#pragma once

#include "Model/Preferences/PythonRuntime.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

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

} // namespace SandboxedPython
