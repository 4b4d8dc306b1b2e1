// The file actions' state as the chat panel's QML reads it.
#pragma once

#include "Model/AssistantTools/AssistantActionPlan.h"
#include "Model/AssistantTools/AssistantOperationReceipt.h"

#include <QVariant>
#include <QVariantList>

#include <optional>

// Null, or the plan's JSON fields with "title" and "destructive" of its kind.
QVariant actionPlanForQml(const std::optional<AssistantActionPlan>& plan);
// Each receipt's JSON fields with "title" of its kind, in the given order.
QVariantList receiptsForQml(const QList<AssistantOperationReceipt>& receipts);
