// Which engines can answer a conversation on this computer, what each is
// called, and why none can: the on-device model (only while the AI features
// switch is on), the user's cloud endpoint, and the agent command-line tools
// found here. The chat panel and the Insights screen ask the same questions
// of the same answers.
#pragma once

#include "Model/Engines/AgentCLI.h"
#include "Model/Engines/CloudLLM.h"
#include "Model/Engines/LocalModel.h"
#include "Model/Models/StateTypes.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct EngineChoice {
    using ChatEngine = AppStateTypes::ChatEngine;

    // The AI features switch of Settings. Unset: on.
    std::function<bool()> aiFeaturesEnabled;
    // The on-device model's state, asked afresh. Unset: no model.
    std::function<LocalModel::Availability()> onDeviceAvailability;
    // The user's saved cloud configuration. Unset: none.
    std::function<std::optional<CloudLLM::Config>()> cloudConfig;
    // The stored cloud model name (the engine's title). Unset: empty.
    std::function<QString()> cloudModelName;
    // Agent tools found on this computer. Unset: none.
    std::function<QList<AgentCLI::Provider>()> installedAgents;

    // The on-device model runs here and the AI features are on.
    bool onDeviceUsable() const;
    bool available(ChatEngine engine) const;
    // "On-device", the cloud model's name (else "Cloud"), "Claude Code",
    // "Codex CLI", "Cursor CLI".
    QString title(ChatEngine engine) const;
    // The usable engines in their fixed order.
    QList<ChatEngine> usable() const;
    // Why no engine can answer: why the on-device model cannot run (or that
    // it is switched off).
    QString unavailableMessage() const;

    // The agent tool behind an agent engine; nothing for the others.
    static std::optional<AgentCLI::Provider> agentOf(ChatEngine engine);
};
