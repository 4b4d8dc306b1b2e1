// What the planner tests share: plans written the short way, a context with
// two chosen sources, and a request reader at 15 March 2025 10:00 in Berlin
// with fixed Desktop and Downloads folders.
#pragma once

#include "Model/Assistant/TurnPlanner.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <optional>
#include <string>

namespace planner_fixture {

// A plan as its JSON text, or "none", for comparisons that show what differs.
inline std::string text(const std::optional<AssistantTurnPlan>& plan)
{
    return plan ? QJsonDocument(plan->toJson()).toJson(QJsonDocument::Compact).toStdString() : "none";
}

inline const QString documents = QStringLiteral("/home/me/Documents");
inline const QString downloadsPath = QStringLiteral("/home/me/Downloads");
inline const QString desktopPath = QStringLiteral("/home/me/Desktop");
inline const QString projects = QStringLiteral("/home/me/Documents/Projects");

inline AssistantTurnPlanner::RequestReading reading()
{
    const QTimeZone berlin("Europe/Berlin");
    return {QDateTime(QDate(2025, 3, 15), QTime(10, 0), berlin), berlin, {desktopPath, downloadsPath}};
}

// A plan I with rationale R (confidence 1.0 unless given, nothing else set).
inline AssistantTurnPlan plan(AssistantIntent intent, const QString& rationale,
                              std::optional<QString> source = std::nullopt, double confidence = 1.0)
{
    AssistantTurnPlan p;
    p.intent = intent;
    p.rationale = rationale;
    p.source = std::move(source);
    p.confidence = confidence;
    return p;
}

inline AssistantTurnPlan question(const QString& rationale, const QString& text, const QString& field,
                                  const QStringList& choices)
{
    AssistantTurnPlan p = plan(AssistantIntent::clarify, rationale);
    p.clarificationQuestion = text;
    p.missingField = field;
    p.choices = choices;
    return p;
}

// Both sources chosen; optionally in a folder and with a working set.
inline AssistantPlannerContext context(std::optional<QString> currentFolder = std::nullopt, bool resultSet = false)
{
    AssistantPlannerContext c;
    c.knownSources = {QStringLiteral("Documents"), documents, QStringLiteral("Downloads"), downloadsPath};
    c.currentFolder = std::move(currentFolder);
    if (resultSet) {
        c.hasResultSet = true;
        c.selectedCount = 3;
        c.resultQuery = QStringLiteral("find invoices");
    }
    return c;
}

inline const QStringList sourceNames = {QStringLiteral("Documents"), QStringLiteral("Downloads")};

} // namespace planner_fixture
