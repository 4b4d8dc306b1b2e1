// What the chat panel derives from the conversation (its placeholder, the
// on-device status, the cards' texts, the toolbar's line and tables) and the
// panel's own buttons: the toolbar's actions, a share's target, a receipt's
// Reveal, the status button and a message list's paging.
#include "Model/Assistant/AssistantState.h"

#include "Model/Assistant/ChatPresentation.h"

#include <QVariantMap>

QVariantList AssistantState::refineMenu()
{
    QVariantList out;
    for (const ChatPresentation::RefineItem& item : ChatPresentation::refineMenu())
        out << QVariantMap{{QStringLiteral("label"), item.label}, {QStringLiteral("request"), item.request}};
    return out;
}

QVariantList AssistantState::actionStrip()
{
    QVariantList out;
    for (const ChatPresentation::StripButton& b : ChatPresentation::actionStrip())
        out << QVariantMap{{QStringLiteral("title"), b.title},
                           {QStringLiteral("symbol"), b.symbol},
                           {QStringLiteral("action"), b.action}};
    return out;
}

QList<ScannedFile> AssistantState::messageFiles(const QString& messageId) const
{
    const QUuid id = QUuid::fromString(messageId);
    if (id.isNull())
        return {};
    // The newest messages are the ones on screen most of the time.
    for (auto it = m_chat.messages.crbegin(); it != m_chat.messages.crend(); ++it)
        if (it->id == id)
            return it->files;
    return {};
}

void AssistantState::toolbarAction(const QString& action)
{
    if (actionBusy())
        return;
    if (action == QLatin1String("summarize"))
        summarizeAssistantSelection();
    else if (action == QLatin1String("compare"))
        compareAssistantSelection();
    else if (action.startsWith(QLatin1String("share:")))
        prepareShare(action.mid(6));
    else
        prepareAssistantAction(action);
}

void AssistantState::prepareShare(const QString& target)
{
    m_chat.shareTarget = target;
    prepareAssistantAction(rawValue(AssistantActionKind::shareAI));
    publish();
}

void AssistantState::revealReceipt(const QString& receiptID)
{
    AssistantActionFlow* flow = actions();
    if (!flow || !m_services.reveal)
        return;
    const QUuid id = QUuid::fromString(receiptID);
    for (const AssistantOperationReceipt& r : flow->state().receipts) {
        if (r.id != id)
            continue;
        // A path that is gone meanwhile is still handed over; the file
        // manager shows what it can.
        if (const QString path = r.revealPath(); !path.isEmpty())
            m_services.reveal(path);
        return;
    }
}

void AssistantState::openModelSettings()
{
    // The settings page lies under the panel: the panel goes first.
    closeChat();
    m_context.showScreen(QStringLiteral("settings"));
}

void AssistantState::loadMore(int listCount)
{
    if (m_chat.resultSet)
        m_chat.resultSet->loadMore(listCount);
    publish();
}

void AssistantState::publishEngineStatus()
{
    publishEnginePickerShown(availableEngines().size() >= 2);
    const LocalModel::Availability availability =
        m_services.onDeviceAvailability ? m_services.onDeviceAvailability() : LocalModel::Availability::noModel;
    const ChatPresentation::OnDeviceStatus status = ChatPresentation::onDeviceStatus(availability);
    publishOnDeviceStatus(status.text);
    publishOnDeviceStatusOpensSettings(status.opensSettings);
    publishOnDeviceAvailable(status.available);
}

void AssistantState::publishPanel()
{
    publishInputPlaceholder(ChatPresentation::inputPlaceholder(chatKind()));
    publishInterpretationLine(m_chat.lastInterpretation
                                  ? ChatPresentation::interpretationLine(m_chat.lastInterpretation->intent)
                                  : QString());
    publishFolderCard(ChatPresentation::folderCard(m_chat.session.artifact));
    publishLatestReceipt(receipts().isEmpty() ? QVariant::fromValue(nullptr) : receipts().first());
    publishShareTarget(m_chat.shareTarget);
    if (m_chat.resultSet != m_shownSet) {
        m_shownSet = m_chat.resultSet;
        m_workingSetIds.clear();
        if (m_shownSet)
            for (const ScannedFile& f : std::as_const(m_shownSet->files))
                m_workingSetIds.insert(f.id);
        publishSelectionLine(ChatPresentation::selectionLine(m_shownSet));
        Q_EMIT workingSetChanged();
    }
}
