#include "Model/Assistant/ActionQml.h"

#include <QVariantMap>

QVariant actionPlanForQml(const std::optional<AssistantActionPlan>& plan)
{
    if (!plan)
        return QVariant();
    QVariantMap map = plan->toJson().toVariantMap();
    map.insert(QStringLiteral("title"), title(plan->kind));
    map.insert(QStringLiteral("destructive"), isDestructive(plan->kind));
    return map;
}

QVariantList receiptsForQml(const QList<AssistantOperationReceipt>& receipts)
{
    QVariantList list;
    for (const AssistantOperationReceipt& r : receipts) {
        QVariantMap map = r.toJson().toVariantMap();
        map.insert(QStringLiteral("title"), title(r.kind));
        list << map;
    }
    return list;
}
