#include "Model/Shell/ScreenReaderHearsWhatIsOff.h"

#include "Model/Shell/ScreenReaderActsInModal.h"

#include <QAccessible>
#include <QMetaMethod>
#include <QPointer>
#include <QQuickItem>
#include <QtQuick/private/qquickitem_p.h>

namespace {

// Whether `item` cannot act now: a stock control turned off, or a Theme
// control that says it cannot act.
bool isOff(const QQuickItem* item)
{
    if (!item->isEnabled())
        return true;
    const QVariant acts = item->property("acts");
    return acts.isValid() && !acts.toBool();
}

// Tells a listener when `item` turns on or off.
class OffWatcher : public QObject {
    Q_OBJECT
public:
    explicit OffWatcher(QQuickItem* item)
        : QObject(item)
        , m_item(item)
        , m_off(isOff(item))
    {
        connect(item, &QQuickItem::enabledChanged, this, &OffWatcher::recheck);
        const QMetaObject* meta = item->metaObject();
        const int acts = meta->indexOfProperty("acts");
        if (acts >= 0 && meta->property(acts).hasNotifySignal())
            connect(item, meta->property(acts).notifySignal(), this,
                    metaObject()->method(metaObject()->indexOfSlot("recheck()")));
    }

public slots:
    void recheck()
    {
        if (!m_item || isOff(m_item) == m_off)
            return;
        m_off = !m_off;
        QAccessible::State changed;
        changed.disabled = true;
        changed.focusable = true;
        QAccessibleStateChangeEvent event(m_item, changed);
        QAccessible::updateAccessibility(&event);
    }

private:
    QPointer<QQuickItem> m_item;
    bool m_off;
};

// (Behind a modal popup it does nothing on an action, as every item.)
class ItemThatMayBeOff : public ScreenReaderActsInModal::AccessibleItem {
public:
    explicit ItemThatMayBeOff(QQuickItem* item)
        : ScreenReaderActsInModal::AccessibleItem(item)
    {
        // One watcher an item, however often its interface is made again.
        if (!item->findChild<OffWatcher*>(QString(), Qt::FindDirectChildrenOnly))
            new OffWatcher(item);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = ScreenReaderActsInModal::AccessibleItem::state();
        if (isOff(item())) {
            s.disabled = true;
            s.focusable = false;
        }
        return s;
    }

    // Qt lists a press its item answers in QML (Accessible.onPressAction)
    // beside the one its role brings: a screen reader would offer it twice.
    QStringList actionNames() const override
    {
        QStringList names = ScreenReaderActsInModal::AccessibleItem::actionNames();
        names.removeDuplicates();
        return names;
    }
};

// Asked before Qt Quick's own factory: the stock controls (buttons, fields,
// lists of choices, sliders…), the text fields and areas, and the Theme's
// controls (the items with `acts`) get Qt Quick's interface with the off
// state; everything else is left to Qt Quick. Like Qt Quick, it makes none
// for an item without an Accessible object (a later question comes here
// again).
QAccessibleInterface* offFactory(const QString&, QObject* object)
{
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    if (!item->inherits("QQuickControl") && !item->inherits("QQuickTextInput") && !item->inherits("QQuickTextEdit")
        && item->metaObject()->indexOfProperty("acts") < 0)
        return nullptr;
    return new ItemThatMayBeOff(item);
}

} // namespace

namespace ScreenReaderHearsWhatIsOff {

void watch()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(offFactory);
}

} // namespace ScreenReaderHearsWhatIsOff

#include "ScreenReaderHearsWhatIsOff.moc"
