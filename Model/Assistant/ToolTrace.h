// A short record of one index operation the assistant ran for a turn: which
// operation, on which folder, what it found and how long after the turn's
// dispatch began. A conversation keeps only its newest traces.
#pragma once

#include "Model/Assistant/TurnPlan.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

struct AssistantToolTrace {
    QUuid id = QUuid::createUuid();
    QString tool;                   // raw value of the intent that ran, such as "folderListing"
    std::optional<QString> scope;   // the folder the operation ran on
    QString resultSummary;          // what it found
    qint64 elapsedMilliseconds = 0; // since the dispatch of the turn began; never negative

    bool operator==(const AssistantToolTrace&) const = default;
    QJsonObject toJson() const;
    static std::optional<AssistantToolTrace> fromJson(const QJsonValue& json);
};

namespace AssistantToolTraces {

inline constexpr int kept = 20;

// Whole milliseconds from start to now, cut toward zero; a clock that moved
// backwards gives 0.
qint64 elapsedMilliseconds(const QDateTime& start, const QDateTime& now);

// Appends the trace of the operation the plan with this intent just ran and
// drops the oldest so that no more than the newest `kept` remain.
void record(QList<AssistantToolTrace>& traces, AssistantIntent intent, const QString& resultSummary,
            const std::optional<QString>& scope, const QDateTime& dispatchStarted, const QDateTime& now);

} // namespace AssistantToolTraces
