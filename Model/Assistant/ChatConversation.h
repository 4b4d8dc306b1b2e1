// What the assistant's chat and AI Insights have in common: one conversation
// (its messages as a list model, the engine answering, the on-device
// session and the cloud history), and the progress lines that tools report
// from their own threads, which land on this one.
#pragma once

#include "Model/Assistant/AssistantChat.h"
#include "Model/Assistant/ChatMessageModel.h"
#include "Model/Assistant/CloudHistory.h"
#include "Model/Engines/LocalModel.h"
#include "Model/Models/StateTypes.h"

#include <QObject>
#include <QString>

#include <memory>

class ChatConversation : public QObject {
    Q_OBJECT
public:
    using ChatEngine = AppStateTypes::ChatEngine;

    explicit ChatConversation(QObject* parent = nullptr);

    ChatMessageModel* messages() const { return m_messages; }
    const AssistantChat& chat() const { return m_chat; }

protected:
    // Adds a progress line to the conversation; any thread.
    void addActivity(const QString& line);
    // Shows the conversation as it is now.
    virtual void publish() = 0;

    AssistantChat m_chat;
    ChatEngine m_engine = ChatEngine::onDevice;
    std::shared_ptr<LocalSession> m_session; // the on-device engine's session
    std::shared_ptr<CloudHistory> m_cloudHistory = std::make_shared<CloudHistory>();
    ChatMessageModel* m_messages = nullptr;
};
