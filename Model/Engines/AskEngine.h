// Which engine a library-wide question goes to. The Ask button and the state
// both need the answer, so the rule lives beside the engines.
#pragma once

#include <QString>

namespace AskEngine {

// The on-device model when the AI features are on and it is available, else a
// saved cloud configuration, else an installed agent tool (its engine name);
// empty when none can answer.
inline QString choose(bool onDeviceUsable, bool cloudConfigured, const QString& installedAgent)
{
    if (onDeviceUsable)
        return QStringLiteral("onDevice");
    if (cloudConfigured)
        return QStringLiteral("cloud");
    return installedAgent;
}

// How a label names an engine from `choose`: "on-device" only for the
// on-device model, so nothing claims to stay on this computer when it does not.
inline QString displayName(const QString& engine)
{
    if (engine == QLatin1String("onDevice"))
        return QStringLiteral("on-device");
    if (engine == QLatin1String("cloud"))
        return QStringLiteral("cloud model");
    if (engine == QLatin1String("claudeCode"))
        return QStringLiteral("Claude Code");
    if (engine == QLatin1String("codex"))
        return QStringLiteral("Codex");
    if (engine == QLatin1String("cursor"))
        return QStringLiteral("Cursor");
    if (engine.isEmpty())
        return QStringLiteral("no engine");
    return engine;
}

} // namespace AskEngine
