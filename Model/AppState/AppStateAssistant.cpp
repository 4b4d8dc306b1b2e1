// The file assistant's conversation (`AppState.assistant`): what it reaches of
// the rest of the application, and the entries that open it.
#include "Model/AppState/AppState.h"

#include "Model/AppState/AssistantPrompts.h"
#include "Platform/Desktop/DesktopClipboard.h"
#include <QDesktopServices>

#include "Model/Engines/AgentCLI.h"
#include "Model/Engines/CloudSettings.h"
#include "Model/Engines/InsightTools.h"
#include "Model/Engines/OnDeviceChat.h"
#include "Model/Engines/OnDeviceLLM.h"

EngineChoice AppState::engineChoice()
{
    EngineChoice c;
    c.aiFeaturesEnabled = [this] { return m_enrichment->aiFeaturesEnabled(); };
    std::shared_ptr<OnDeviceLLM> llm = m_services.onDeviceLLM;
    c.onDeviceAvailability = [llm] {
        if (llm->available())
            return LocalModel::Availability::available;
        const LocalModel::Availability why = llm->availability();
        return why == LocalModel::Availability::available ? LocalModel::Availability::noModel : why;
    };
    c.cloudConfig = [] { return CloudSettings::shared().savedConfig(); };
    c.cloudModelName = [] { return CloudSettings::shared().model(); };
    c.installedAgents = [] { return AgentTools::installed(); };
    return c;
}

AppState::SessionMaker AppState::chatSessionMaker()
{
    std::shared_ptr<OnDeviceLLM> llm = m_services.onDeviceLLM;
    return [this, llm](std::function<void(const QString&)> onActivity) -> std::shared_ptr<LocalSession> {
        InsightTools& tools = insightTools();
        OnDeviceChat::ChatToolSet set;
        set.run = [&tools](const QString& name, const QJsonObject& args) { return tools.run(name, args); };
        return OnDeviceChat::makeChatSession(llm->model(), set, std::move(onActivity));
    };
}

AssistantState* AppState::makeAssistant()
{
    AssistantState::Services s;
    const EngineChoice engines = engineChoice();
    s.aiFeaturesEnabled = engines.aiFeaturesEnabled;
    s.onDeviceAvailability = engines.onDeviceAvailability;
    std::shared_ptr<OnDeviceLLM> llm = m_services.onDeviceLLM;
    // The model object stays the engine's own; the planner shares it.
    s.onDeviceModel = std::shared_ptr<LocalModel>(llm, &llm->model());
    s.makeSession = chatSessionMaker();
    s.cloudConfig = engines.cloudConfig;
    s.cloudModelName = engines.cloudModelName;
    s.installedAgents = engines.installedAgents;
    s.setToolScope = [this](const QList<ScannedFile>& files) {
        insightTools().setScope(std::vector<ScannedFile>(files.begin(), files.end()));
    };
    s.roots = [this] { return m_sources ? m_sources->roots() : QList<SuggestedRoot>(); };
    s.contentSearch = [this](const QString& terms, int limit) {
        return m_find->runSearch(terms, std::nullopt, std::nullopt, limit, std::nullopt);
    };
    s.analyzedCount = [this] { return qint64(m_facts->analyzedIds().size()); };
    m_assistantPrompts = std::make_unique<AssistantPrompts>(*m_prompts);
    s.prompter = m_assistantPrompts.get();
    s.copyText = [](const QString& text) { DesktopClipboard::putText(text); };
    s.openUrl = [this](const QUrl& url) {
        if (m_fileActions->openExternalURL)
            m_fileActions->openExternalURL(url);
        else
            QDesktopServices::openUrl(url);
    };
    s.refreshIndexStats = [this] { m_statistics->refreshIndexStats(); };
    s.reveal = [this](const QString& path) { m_fileActions->showInFiles(path); };
    fillAssistantReaders(s);
    return new AssistantState(featureContext(), std::move(s), this);
}
