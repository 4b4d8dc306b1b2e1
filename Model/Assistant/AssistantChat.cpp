/*
 * Appends assistant replies to a conversation and collects the names of selected sources up to a
 * limit.
 */
#include "Model/Assistant/AssistantChat.h"

ChatMsg& AssistantChat::reply(const QString& text, const QList<ScannedFile>& files, const QStringList& activity)
{
    ChatMsg message;
    message.role = ChatMsg::Role::assistant;
    message.text = text;
    message.files = files;
    message.activity = activity;
    messages.append(message);
    // The reference points into the list, so a later append may invalidate it.
    return messages.last();
}

QStringList AssistantWorld::selectedRootNames(int limit) const
{
    QStringList names;
    for (const SuggestedRoot& root : roots) {
        if (names.size() >= limit)
            break;
        if (root.selected)
            names.append(root.name);
    }
    return names;
}
