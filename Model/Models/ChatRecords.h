// Conversation messages and the records of assistant access.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

// One message of a chat, insights or studio conversation. Identity: random `id`;
// later updates of a message find it by this.
struct ChatMsg {
    enum class Role { user, assistant };
    QUuid id = QUuid::createUuid();
    Role role = Role::user;
    QString text;
    QList<ScannedFile> files;
    QStringList activity;

    bool operator==(const ChatMsg&) const = default;
};

// One named assistant tool; `gated` tools return file content.
struct MCPTool {
    QUuid id = QUuid::createUuid();
    QString name;
    bool gated = false;
};

// One audit line of assistant access.
struct AuditEvent {
    enum class Severity { ok, warn, deny };
    QUuid id = QUuid::createUuid();
    QString time;
    QString verb;
    QString object;
    QString result;
    Severity severity = Severity::ok;
};
