// What a screen reader is told by an alert that shows anew with each text
// (Theme Announcement): its name each time it shows, in order.
//     HeardAlerts heard(item("chatAnnouncement"));  ...  EXPECT_EQ(heard.said, …)
#pragma once

#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>

class HeardAlerts : public QObject {
public:
    explicit HeardAlerts(QQuickItem* alert)
    {
        QPointer<QQuickItem> watched(alert);
        if (alert)
            QObject::connect(alert, &QQuickItem::visibleChanged, this, [this, watched] {
                if (watched && watched->isVisible())
                    said << QAccessible::queryAccessibleInterface(watched)->text(QAccessible::Name);
            });
    }
    QStringList said;
};
