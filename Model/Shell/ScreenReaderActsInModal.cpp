#include "Model/Shell/ScreenReaderActsInModal.h"

#include "Model/Shell/ScreenReaderOpener.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuickTemplates2/private/qquickoverlay_p.h>
#include <QtQuickTemplates2/private/qquickpopup_p.h>

namespace {

// The layer a window's popups are shown on (a child of its content item),
// if the window has made it: without it no popup is open there.
QQuickOverlay* overlayOf(const QQuickWindow* window)
{
    for (QQuickItem* child : window->contentItem()->childItems())
        if (auto* overlay = qobject_cast<QQuickOverlay*>(child))
            return overlay;
    return nullptr;
}

// Asked before Qt Quick's own factory, and only where that one would answer
// (with the class name QQuickItem, after every more particular interface
// had its turn): the same interface with the modal check. Like Qt Quick, it
// makes none for an item without an Accessible object.
QAccessibleInterface* modalAwareFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("QQuickItem") || !object || !object->isQuickItemType())
        return nullptr;
    auto* item = static_cast<QQuickItem*>(object);
    if (!QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    return new ScreenReaderActsInModal::AccessibleItem(item);
}

} // namespace

namespace ScreenReaderActsInModal {

bool isBehindModal(const QQuickItem* item)
{
    const QQuickWindow* window = item ? item->window() : nullptr;
    QQuickOverlay* overlay = window ? overlayOf(window) : nullptr;
    if (!overlay)
        return false;
    // The overlay's children drawn last lie on top: each open popup's own
    // item (and the dim behind a modal one), from the topmost down.
    const QList<QQuickItem*> stacked = QQuickItemPrivate::get(overlay)->paintOrderChildItems();
    for (auto it = stacked.crbegin(); it != stacked.crend(); ++it) {
        QQuickItem* shown = *it;
        auto* popup = qobject_cast<QQuickPopup*>(shown->parent());
        if (!popup || popup->popupItem() != shown || !popup->isVisible())
            continue;
        if (shown == item || shown->isAncestorOf(item))
            return false;
        if (popup->isModal())
            return true;
    }
    return false;
}

void AccessibleItem::doAction(const QString& actionName)
{
    if (isBehindModal(item()))
        return;
    // What this press brings up gives the keys back here as it closes.
    ScreenReaderOpener::pressed(item());
    QAccessibleQuickItem::doAction(actionName);
}

void AccessibleItem::setCurrentValue(const QVariant& value)
{
    if (isBehindModal(item()))
        return;
    QAccessibleQuickItem::setCurrentValue(value);
}

void AccessibleItem::setText(QAccessible::Text type, const QString& text)
{
    if (isBehindModal(item()))
        return;
    const QString before = type == QAccessible::Value ? QAccessibleQuickItem::text(QAccessible::Value) : QString();
    QAccessibleQuickItem::setText(type, text);
    if (type != QAccessible::Value || QAccessibleQuickItem::text(QAccessible::Value) == before)
        return;
    // A text input's own edit signal (TextField, TextInput).
    if (item()->metaObject()->indexOfSignal("textEdited()") >= 0)
        QMetaObject::invokeMethod(item(), "textEdited");
}

void watch()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(modalAwareFactory);
}

} // namespace ScreenReaderActsInModal
