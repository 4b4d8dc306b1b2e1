// The settings screen's panels: what they reach of the rest of the state.
#include "Model/AppState/AppState.h"
#include "Model/Engines/LlamaModel.h"

SettingsState* AppState::makePreferences()
{
    SettingsState::Services s;
    s.cloudAI.secrets = m_services.secrets;
    s.cloudAI.configChanged = [this] {
        if (m_insights) {
            m_insights->prepareInsights();
            m_insights->refreshEngines();
        }
        if (m_assistant)
            m_assistant->refreshEngines();
    };
    s.dataEngine.secrets = m_services.secrets;
    std::shared_ptr<OnDeviceLLM> llm = m_services.onDeviceLLM;
    // Whether the engine runs is what every screen reads; the model says why not.
    s.localModel.availability = [llm] {
        if (llm->available())
            return LocalModel::Availability::available;
        const LocalModel::Availability why = llm->availability();
        return why == LocalModel::Availability::available ? LocalModel::Availability::noModel : why;
    };
    // A model loaded from the previous file would otherwise stay in memory
    // until the idle unload; the next reply loads the new one.
    s.localModel.modelChanged = [llm] {
        if (auto* model = dynamic_cast<LlamaModel*>(&llm->model()))
            model->release();
    };
    s.otherOutsideServices = [this] {
        QStringList out;
        if (m_slack && !m_slack->workspaces().isEmpty())
            out << QStringLiteral("Slack sync");
        const bool mounted = m_cloud && !m_cloud->cloudMounted().isEmpty();
        if (mounted || !m_settings.textList(SettingsKeys::cloudMounts).value_or(QStringList()).isEmpty())
            out << QStringLiteral("cloud drives");
        return out;
    };
    s.physicalMemory = m_services.physicalMemory;
    auto* prefs = new SettingsState(featureContext(), std::move(s), this);
    return prefs;
}
