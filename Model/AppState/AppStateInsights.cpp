// The Insights screen's conversation (`AppState.insights`): what it reaches of
// the rest of the application, above all what is shared with outside
// assistants, which Insights reads.
#include "Model/AppState/AppState.h"

#include "Model/AppState/StartupSettings.h"
#include "Model/Engines/CloudSettings.h"
#include "Model/Engines/InsightTools.h"
#include "Model/Enrichment/NLP.h"
#include "Model/Store/SQLiteStore.h"

InsightsState* AppState::makeInsights()
{
    InsightsState::Services s;
    s.engines = engineChoice();
    s.makeSession = chatSessionMaker();
    s.setToolScope = [this](const QList<ScannedFile>& files) {
        insightTools().setScope(std::vector<ScannedFile>(files.begin(), files.end()));
    };
    s.access = m_access;
    s.ftsReady = [this] { return m_facts->ftsReady(); };
    s.orderSQL = [this] { return m_find->orderSQL(); };
    s.embedder = [search = m_search] { return search->embedder(); };
    std::shared_ptr<OnDeviceLLM> llm = m_services.onDeviceLLM;
    s.answerEngines.onDeviceModel = std::shared_ptr<LocalModel>(llm, &llm->model());
    s.analyzedCount = [this] { return qint64(m_facts->analyzedCount()); };
    s.cloudBaseURL = [] { return CloudSettings::shared().baseURL(); };
    fillAssistantReaders(s);
    auto* insights = new InsightsState(featureContext(), std::move(s), this);
    connect(m_facts, &LibraryFacts::analyzedIdsChanged, insights, &InsightsState::refreshPresentation);
    return insights;
}
