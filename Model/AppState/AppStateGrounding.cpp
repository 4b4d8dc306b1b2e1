// What both conversations and the studio stand on (`AppState::grounding()`):
// the engines, the reading tools, the ranking and the manifest.
#include "Model/AppState/AppState.h"

#include "Model/Assistant/ConversationGrounding.h"

std::unique_ptr<ConversationGrounding> AppState::makeGrounding()
{
    ConversationGrounding::Services s;
    s.enrichment = m_enrichment;
    s.onDeviceLLM = m_services.onDeviceLLM;
    s.search = m_search;
    return std::make_unique<ConversationGrounding>(featureContext(), std::move(s));
}
