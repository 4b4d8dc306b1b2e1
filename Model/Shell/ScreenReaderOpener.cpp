#include "Model/Shell/ScreenReaderOpener.h"

#include "Model/Shell/LastInput.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

QPointer<QQuickItem> g_pressedByScreenReader;
// The count of the person's presses then: a later key or pointer press
// forgets the screen reader's.
unsigned g_pressesThen = 0;

} // namespace

namespace ScreenReaderOpener {

void pressed(QQuickItem* item)
{
    LastInput::watch();
    QQuickItem* control = item;
    while (control && !control->activeFocusOnTab())
        control = control->parentItem();
    // (The window's own content item is no control.)
    if (control && control->window() && control == control->window()->contentItem())
        control = nullptr;
    g_pressedByScreenReader = control;
    g_pressesThen = LastInput::presses();
}

QQuickItem* in(const QQuickWindow* window)
{
    QQuickItem* control = g_pressedByScreenReader;
    if (LastInput::presses() != g_pressesThen)
        return nullptr;
    return control && window && control->window() == window ? control : nullptr;
}

} // namespace ScreenReaderOpener
