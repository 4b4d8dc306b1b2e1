// The Insights screen's conversation (`AppState.insights`): what it reaches of
// the rest of the application, above all what is shared with outside
// assistants, which Insights reads.
#include "Model/AppState/AppState.h"

#include "Model/Assistant/ConversationGrounding.h"
#include "Model/Engines/CloudSettings.h"

InsightsState* AppState::makeInsights()
{
    InsightsState::Services s;
    m_grounding->fillConversation(s);
    s.access = m_access;
    s.ftsReady = [this] { return m_facts->ftsReady(); };
    s.orderSQL = [this] { return m_find->orderSQL(); };
    s.analyzedCount = [this] { return qint64(m_facts->analyzedCount()); };
    s.cloudBaseURL = [] { return CloudSettings::shared().baseURL(); };
    auto* insights = new InsightsState(featureContext(), std::move(s), this);
    connect(m_facts, &LibraryFacts::analyzedIdsChanged, insights, &InsightsState::refreshPresentation);
    return insights;
}
