#include "Model/Shell/ScreenReaderHearsProgress.h"

#include "Model/Shell/ScreenReaderActsInModal.h"

#include <QAccessible>
#include <QPointer>
#include <QQuickItem>
#include <QtQuick/private/qquickitem_p.h>

#include <algorithm>

namespace {

bool indeterminate(const QQuickItem* item) { return item->property("indeterminate").toBool(); }

// Tells a listener when the bar starts or stops being indeterminate, and
// then its value, which comes or goes with it. (Qt Quick tells a change of
// the value itself.)
class ProgressWatcher : public QObject {
    Q_OBJECT
public:
    explicit ProgressWatcher(QQuickItem* item)
        : QObject(item)
        , m_item(item)
    {
        connect(item, SIGNAL(indeterminateChanged()), this, SLOT(busyChanged()));
    }

public slots:
    void busyChanged()
    {
        if (!m_item)
            return;
        QAccessible::State changed;
        changed.busy = true;
        changed.checkStateMixed = true;
        QAccessibleStateChangeEvent event(m_item, changed);
        QAccessible::updateAccessibility(&event);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(m_item);
        if (QAccessibleValueInterface* value = iface ? iface->valueInterface() : nullptr) {
            QAccessibleValueChangeEvent moved(m_item, value->currentValue());
            QAccessible::updateAccessibility(&moved);
        }
    }

private:
    QPointer<QQuickItem> m_item;
};

class ProgressItem : public ScreenReaderActsInModal::AccessibleItem {
public:
    explicit ProgressItem(QQuickItem* item)
        : ScreenReaderActsInModal::AccessibleItem(item)
    {
        // One watcher an item, however often its interface is made again.
        if (!item->findChild<ProgressWatcher*>(QString(), Qt::FindDirectChildrenOnly))
            new ProgressWatcher(item);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return !indeterminate(item()) ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
        return ScreenReaderActsInModal::AccessibleItem::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = ScreenReaderActsInModal::AccessibleItem::state();
        if (indeterminate(item())) {
            s.busy = true;
            s.checkStateMixed = true;
        }
        return s;
    }

    // A value beyond an end (a count that ran past its total) says that end.
    QVariant currentValue() const override
    {
        const double from = item()->property("from").toDouble();
        const double to = item()->property("to").toDouble();
        return std::clamp(item()->property("value").toDouble(), std::min(from, to), std::max(from, to));
    }
    QVariant minimumValue() const override { return item()->property("from"); }
    QVariant maximumValue() const override { return item()->property("to"); }
    QVariant minimumStepSize() const override { return 0.0; }
    // How far work has got is not the listener's to set.
    void setCurrentValue(const QVariant&) override {}
};

// Asked before the other factories of the shell and Qt Quick's own: a
// progress bar, stock or the Theme's (both are made on Qt Quick's
// ProgressBar template). An item given the role in QML cannot be told
// apart: its interface is made as its Accessible object is, before the role
// is set. Like Qt Quick, it makes none for an item without an Accessible
// object.
QAccessibleInterface* progressFactory(const QString&, QObject* object)
{
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || !QQuickItemPrivate::get(item)->isAccessible || !item->inherits("QQuickProgressBar"))
        return nullptr;
    return new ProgressItem(item);
}

} // namespace

namespace ScreenReaderHearsProgress {

void watch()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(progressFactory);
}

} // namespace ScreenReaderHearsProgress

#include "ScreenReaderHearsProgress.moc"
