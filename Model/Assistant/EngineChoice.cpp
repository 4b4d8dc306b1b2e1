/*
 * Answers which engines can be used, under what title, and why none can, by calling the functions
 * its owner filled in. Nothing is cached, so each question reflects the state at that moment. An
 * unset function is a valid state with a fixed meaning, which is why each one is tested before it
 * is called.
 */
#include "Model/Assistant/EngineChoice.h"

#include "Model/Assistant/InsightsPresentation.h"

bool EngineChoice::onDeviceUsable() const
{
    // The switch is tested first, so with the AI features off the model's state is not even asked.
    return (!aiFeaturesEnabled || aiFeaturesEnabled()) && onDeviceAvailability
        && onDeviceAvailability() == LocalModel::Availability::available;
}

bool EngineChoice::available(ChatEngine engine) const
{
    switch (engine) {
    case ChatEngine::onDevice:
        return onDeviceUsable();
    case ChatEngine::cloud:
        return cloudConfig && cloudConfig().has_value();
    default:
        // The result of agentOf is dereferenced unchecked, so an agent engine added to ChatEngine
        // needs its case there before it can reach this branch.
        return installedAgents && installedAgents().contains(*agentOf(engine));
    }
}

QString EngineChoice::title(ChatEngine engine) const
{
    switch (engine) {
    case ChatEngine::onDevice:
        return QStringLiteral("On-device");
    case ChatEngine::cloud: {
        const QString model = cloudModelName ? cloudModelName() : QString();
        return model.isEmpty() ? QStringLiteral("Cloud") : model;
    }
    default:
        return InsightsPresentation::agentTitle(engine);
    }
}

QList<EngineChoice::ChatEngine> EngineChoice::usable() const
{
    QList<ChatEngine> out;
    for (ChatEngine e : AppStateTypes::allChatEngines())
        if (available(e))
            out << e;
    return out;
}

QString EngineChoice::unavailableMessage() const
{
    const LocalModel::Availability why =
        onDeviceAvailability ? onDeviceAvailability() : LocalModel::Availability::noModel;
    // The caller asks this when nothing is usable, so a model that reports available can only have
    // been held back by the switch.
    if (why == LocalModel::Availability::available)
        return QStringLiteral("The on-device model is switched off. Turn on “Use the on-device model in Korvane” in "
                              "Settings, or add a cloud LLM key under Settings → Cloud AI.");
    return LocalModel::message(why);
}

std::optional<AgentCLI::Provider> EngineChoice::agentOf(ChatEngine engine)
{
    switch (engine) {
    case ChatEngine::claudeCode:
        return AgentCLI::Provider::ClaudeCode;
    case ChatEngine::codex:
        return AgentCLI::Provider::Codex;
    case ChatEngine::cursor:
        return AgentCLI::Provider::Cursor;
    default:
        return std::nullopt;
    }
}
