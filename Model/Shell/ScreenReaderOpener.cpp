#include "Model/Shell/ScreenReaderOpener.h"

#include "Model/Shell/AppEventFilter.h"

#include <QEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

QPointer<QQuickItem> g_pressedByScreenReader;

// Forgets the press at the next key or pointer press in a window.
class ForgetsScreenReaderPress : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // (An event reaches the filter once for each receiver on its way: the
        // window's delivery is the one read. The click a stock button makes
        // of a screen reader's press goes to the button alone.)
        if (!watched->isWindowType())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            g_pressedByScreenReader = nullptr;
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

namespace ScreenReaderOpener {

void pressed(QQuickItem* item)
{
    installAppEventFilterOnce<ForgetsScreenReaderPress>();
    QQuickItem* control = item;
    while (control && !control->activeFocusOnTab())
        control = control->parentItem();
    // (The window's own content item is no control.)
    if (control && control->window() && control == control->window()->contentItem())
        control = nullptr;
    g_pressedByScreenReader = control;
}

QQuickItem* in(const QQuickWindow* window)
{
    QQuickItem* control = g_pressedByScreenReader;
    return control && window && control->window() == window ? control : nullptr;
}

} // namespace ScreenReaderOpener
