#include "Model/Assistant/ActionQml.h"

#include "Model/Assistant/ChatPresentation.h"

#include <QLocale>
#include <QVariantMap>

QVariant actionPlanForQml(const std::optional<AssistantActionPlan>& plan)
{
    if (!plan)
        return QVariant::fromValue(nullptr);
    QVariantMap map = plan->toJson().toVariantMap();
    map.insert(QStringLiteral("title"), title(plan->kind));
    map.insert(QStringLiteral("destructive"), isDestructive(plan->kind));
    map.insert(QStringLiteral("countText"), ChatPresentation::planCountText(*plan));
    map.insert(QStringLiteral("lines"), ChatPresentation::planLines(*plan));
    map.insert(QStringLiteral("listsMoves"), !plan->moves.isEmpty());
    map.insert(QStringLiteral("confirmLabel"), ChatPresentation::confirmLabel(*plan));
    return map;
}

QVariantList receiptsForQml(const QList<AssistantOperationReceipt>& receipts)
{
    QVariantList list;
    for (const AssistantOperationReceipt& r : receipts) {
        QVariantMap map = r.toJson().toVariantMap();
        map.insert(QStringLiteral("title"), title(r.kind));
        map.insert(QStringLiteral("timeText"),
                   QLocale().toString(r.createdAt.toLocalTime().time(), QLocale::ShortFormat));
        map.insert(QStringLiteral("showUndo"), r.undoable && !r.undone);
        // Only one item is ever revealed.
        map.insert(QStringLiteral("revealPath"), r.revealPath());
        list << map;
    }
    return list;
}
