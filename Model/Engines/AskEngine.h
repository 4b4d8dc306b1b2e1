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

} // namespace AskEngine
