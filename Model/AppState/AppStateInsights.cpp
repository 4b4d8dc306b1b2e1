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
    s.facts = m_facts;
    s.find = m_find;
    s.cloudBaseURL = [] { return CloudSettings::shared().baseURL(); };
    return new InsightsState(featureContext(), std::move(s), this);
}
