#include "Model/Assistant/ChatConversation.h"

#include <QMetaObject>
#include <QPointer>

ChatConversation::ChatConversation(QObject* parent) : QObject(parent), m_messages(new ChatMessageModel(this)) {}

void ChatConversation::addActivity(const QString& line)
{
    QPointer<ChatConversation> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, line] {
            if (!self)
                return;
            self->m_chat.activity << line;
            self->publish();
        },
        Qt::QueuedConnection);
}
