// The record of one carried-out file action: what was done, how many items
// succeeded and failed, what it produced and whether it can be undone. The
// operations journal keeps the newest of them across launches.
#pragma once

#include "Model/AssistantTools/AssistantActionPlan.h"
#include "Model/AssistantTools/OutputStamp.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

struct AssistantOperationReceipt {
    QUuid id = QUuid::createUuid();
    QUuid planID;
    AssistantActionKind kind = AssistantActionKind::copy;
    QString actor = QStringLiteral("Ask Korvane");
    QDateTime createdAt;
    int succeeded = 0;
    int failed = 0;
    QStringList outputs;                 // what the action produced, per kind
    QList<AssistantPlannedMove> moves;   // the moves and copies that succeeded, in order
    QStringList sourcePaths;             // all of the plan's sources
    QString message;                     // "<title>: N succeeded[, M failed][ · Cancelled]"
    bool undoable = false;
    bool undone = false;

    // How the outputs looked when they were made (copies, archives, new
    // folders), so undo deletes only what is unchanged.
    QList<OutputStamp> outputStamps;
    // A share: the paths this action newly shared, and those that were shared
    // without content before and had content allowed by it. Undo withdraws
    // exactly these and leaves earlier shares alone.
    QStringList addedShares;
    QStringList contentGrants;

    bool operator==(const AssistantOperationReceipt&) const = default;

    // What Reveal shows: the first output; once a move, rename or
    // organisation is undone, the place that item was put back to, since its
    // output path is gone. Empty: no Reveal.
    QString revealPath() const;

    // The thirteen keys of the journal, plus the stamps and shares above.
    QJsonObject toJson() const;
    // All thirteen keys are required; the others are read when present.
    static std::optional<AssistantOperationReceipt> fromJson(const QJsonValue& json);
};
