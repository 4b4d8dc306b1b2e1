// The file assistant's conversation (`AppState.assistant`): what it reaches of
// the rest of the application, and the entries that open it.
#include "Model/AppState/AppState.h"

#include "Model/Assistant/AssistantPrompts.h"
#include "Model/Assistant/ConversationGrounding.h"
#include "Platform/Desktop/DesktopClipboard.h"
#include <QDesktopServices>

AssistantState* AppState::makeAssistant()
{
    AssistantState::Services s;
    m_grounding->fillConversation(s);
    s.roots = [this] { return m_sources ? m_sources->roots() : QList<SuggestedRoot>(); };
    s.sourceFolders = [this] { return m_sources ? m_sources->selectedRootPaths() : QStringList(); };
    s.contentSearch = [this](const QString& terms, int limit) {
        return m_find->runSearch(terms, std::nullopt, std::nullopt, limit, std::nullopt);
    };
    s.facts = m_facts;
    m_assistantPrompts = std::make_unique<AssistantPrompts>(*m_prompts);
    s.prompter = m_assistantPrompts.get();
    s.copyText = [](const QString& text) { DesktopClipboard::putText(text); };
    s.openUrl = [this](const QUrl& url) {
        if (m_fileActions->openExternalURL)
            m_fileActions->openExternalURL(url);
        else
            QDesktopServices::openUrl(url);
    };
    s.statistics = m_statistics;
    s.reveal = [this](const QString& path) { m_fileActions->showInFiles(path); };
    auto* assistant = new AssistantState(featureContext(), std::move(s), this);
    // Whatever took files out of the index or moved them in it (Find's or
    // the clean-up's Trash, the file menu's move, a walk) asks for the
    // figures again: the chat's files follow, so that nothing gone stays
    // picked for the next action.
    connect(m_statistics, &LibraryStatistics::indexFilesChanged, assistant, &AssistantState::followIndex);
    return assistant;
}
