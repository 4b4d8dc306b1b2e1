// The file actions' state as the chat panel's QML reads it.
#pragma once

#include "Model/AssistantTools/AssistantActionPlan.h"
#include "Model/AssistantTools/AssistantOperationReceipt.h"

#include <QVariant>
#include <QVariantList>

#include <optional>

// Null, or the plan's JSON fields with "title" and "destructive" of its kind
// and what its preview card shows: "countText", the list's "lines" (moves
// when "listsMoves"), "confirmLabel".
QVariant actionPlanForQml(const std::optional<AssistantActionPlan>& plan);
// Each receipt's JSON fields with "title" of its kind, in the given order,
// and what its card shows: "timeText" (the short time), "showUndo" and
// "revealPath" (the first output; empty: no Reveal).
QVariantList receiptsForQml(const QList<AssistantOperationReceipt>& receipts);
