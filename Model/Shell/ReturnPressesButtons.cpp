#include "Model/Shell/ReturnPressesButtons.h"

#include "Model/Shell/AppEventFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// The focused item of `window` when it is a stock button a Return should press.
QQuickItem* pressedByReturn(QQuickWindow* window)
{
    QQuickItem* item = window->activeFocusItem();
    if (!item || !item->inherits("QQuickAbstractButton"))
        return nullptr;
    if (item->property("checkable").toBool() || !item->isEnabled() || !item->isVisible())
        return nullptr;
    return item;
}

class Watcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        // The window's delivery is the one turned into Space: the window then
        // hands the Space to the focused item as it would have the Return.
        auto* window = qobject_cast<QQuickWindow*>(watched);
        if (!window)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        QQuickItem* button = pressedByReturn(window);
        // A release belongs to the press that was turned, even if the focus
        // moved in between (the press may have opened something).
        if (event->type() == QEvent::KeyRelease) {
            if (!m_pressed)
                return false;
            QQuickItem* pressed = m_pressed;
            m_pressed.clear();
            QKeyEvent space(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            if (pressed && pressed->window() == window && pressed == window->activeFocusItem())
                QCoreApplication::sendEvent(window, &space);
            return true;
        }
        if (!button)
            return false;
        if (key->isAutoRepeat())
            return true; // held down, it presses once, as Space does
        m_pressed = button;
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(window, &space);
        return true;
    }

private:
    QPointer<QQuickItem> m_pressed;
};

} // namespace

namespace ReturnPressesButtons {

void watch() { installAppEventFilterOnce<Watcher>(); }

} // namespace ReturnPressesButtons
