#include "Model/Assistant/PlannerContext.h"

namespace {

// How many of the newest messages a planner sees, and how much of each.
constexpr int recentMessages = 6;
constexpr int recentMessageChars = 300;

} // namespace

AssistantPlannerContext assistantPlannerContext(const AssistantChat& chat, const AssistantWorld& world)
{
    AssistantPlannerContext context;
    if (chat.resultSet) {
        context.hasResultSet = true;
        context.selectedCount = int(chat.resultSet->selectedFiles().size());
        context.resultQuery = chat.resultSet->query;
    }
    for (const SuggestedRoot& root : world.roots)
        if (root.selected)
            context.knownSources << root.name << root.path;
    context.currentFolder = chat.session.activeFolder ? chat.session.activeFolder : chat.currentFolderPath;
    context.lastIntent = chat.session.lastIntent;
    for (const AssistantSuggestedAction& suggestion : chat.session.suggestions)
        context.pendingSuggestions << suggestion.label;
    const qsizetype first = std::max<qsizetype>(0, chat.messages.size() - recentMessages);
    for (qsizetype i = first; i < chat.messages.size(); ++i) {
        const ChatMsg& message = chat.messages[i];
        const QString who = message.role == ChatMsg::Role::user ? QStringLiteral("User") : QStringLiteral("Assistant");
        context.recentTurns << who + QStringLiteral(": ") + message.text.left(recentMessageChars);
    }
    return context;
}
