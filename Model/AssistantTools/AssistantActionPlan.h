// A previewed file action: the exact sources, the destination, every planned
// move with its final, already unique path, the total size and the sentence
// shown under the preview. Nothing happens on disk until the user confirms
// it; the tool set keeps the plan by its id until then.
#pragma once

#include "Model/AssistantTools/AssistantActionKind.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One planned relocation (a move, a rename or a copy).
struct AssistantPlannedMove {
    QString from; // absolute path of the source
    QString to;   // absolute path it will have

    // from + "→" + to
    QString id() const { return from + QChar(0x2192) + to; }

    bool operator==(const AssistantPlannedMove&) const = default;
    QJsonObject toJson() const;
    // Both keys required.
    static std::optional<AssistantPlannedMove> fromJson(const QJsonValue& json);
};

struct AssistantActionPlan {
    QUuid id = QUuid::createUuid();
    AssistantActionKind kind = AssistantActionKind::copy;
    QStringList sources;                 // in selection order; empty for a new folder
    std::optional<QString> destination;  // folder, output file, renamed path or new folder
    QList<AssistantPlannedMove> moves;
    qint64 totalBytes = 0;               // the sources' sizes as the index has them
    QDateTime createdAt;
    QString warning;
    bool requiresPassword = false;       // only a password ZIP

    bool operator==(const AssistantActionPlan&) const = default;
    // Keys are the field names; "destination" is left out when absent.
    QJsonObject toJson() const;
    static std::optional<AssistantActionPlan> fromJson(const QJsonValue& json);
};

// The sentence under a kind's preview.
QString assistantActionWarning(AssistantActionKind kind);
