// What an assistant turn answered from the index shows under its reply: a
// result card with its lines, and follow-up buttons that each carry a complete
// plan, so pressing one never asks a model. The records live in the session in
// memory; their JSON form keeps them exchangeable, optional keys left out.
#pragma once

#include "Model/Assistant/TurnPlan.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

enum class AssistantArtifactKind {
    folderSummary,
    folderRanking,
    fileWorkingSet,
    duplicateSet,
    typeBreakdown,
    contentAnswer,
    actionPreview,
    receipt,
};

inline constexpr std::array<AssistantArtifactKind, 8> allAssistantArtifactKinds = {
    AssistantArtifactKind::folderSummary, AssistantArtifactKind::folderRanking,
    AssistantArtifactKind::fileWorkingSet, AssistantArtifactKind::duplicateSet,
    AssistantArtifactKind::typeBreakdown, AssistantArtifactKind::contentAnswer,
    AssistantArtifactKind::actionPreview, AssistantArtifactKind::receipt,
};

QString rawValue(AssistantArtifactKind kind);
std::optional<AssistantArtifactKind> assistantArtifactKind(const QString& raw);

// One line of a card.
struct AssistantArtifactRow {
    QString id;                   // unique within its card: a path, a group name or a fixed key
    QString title;                // the line's label
    QString detail;               // formatted figures beside the label
    std::optional<QString> path;  // the folder the line stands for; explorable
    std::optional<int> count;     // files (or folders) the line counts
    std::optional<qint64> bytes;  // bytes the line counts

    bool operator==(const AssistantArtifactRow&) const = default;
    QJsonObject toJson() const;
    static std::optional<AssistantArtifactRow> fromJson(const QJsonValue& json);
};

// One result card.
struct AssistantArtifact {
    QUuid id = QUuid::createUuid();
    AssistantArtifactKind kind = AssistantArtifactKind::folderSummary;
    QString title;
    std::optional<QString> scope;  // the folder the card is about
    QString summary;
    QList<AssistantArtifactRow> rows;
    int totalRows = 0;             // items before they were cut to rows
    bool truncated = false;        // rows shows fewer than totalRows

    bool operator==(const AssistantArtifact&) const = default;
    QJsonObject toJson() const;
    static std::optional<AssistantArtifact> fromJson(const QJsonValue& json);
};

// One follow-up button.
struct AssistantSuggestedAction {
    QString id;                    // fixed key, found again when pressed
    QString label;                 // button text; posted as the user's words when run
    AssistantTurnPlan plan;        // dispatched as it is
    bool isDefault = false;

    bool operator==(const AssistantSuggestedAction&) const = default;
    QJsonObject toJson() const;
    static std::optional<AssistantSuggestedAction> fromJson(const QJsonValue& json);
};

// The five follow-ups offered for a folder, always all five in this order,
// each naming the folder so it still works after the conversation moves on.
QList<AssistantSuggestedAction> folderAssistantSuggestions(const QString& folder);
