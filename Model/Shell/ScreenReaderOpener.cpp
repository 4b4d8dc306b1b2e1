#include "Model/Shell/ScreenReaderOpener.h"

#include "Model/Shell/LastInput.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

QPointer<QQuickItem> g_pressedByScreenReader;
// Its window then (none when no control was pressed).
QPointer<QQuickWindow> g_windowThen;
// Whether it was in a popup (a menu's entry): it leaves the window as its
// popup closes, and the popup gives the keys back to its own opener.
bool g_inPopup = false;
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
    g_windowThen = control ? control->window() : nullptr;
    g_inPopup = false;
    for (QQuickItem* up = control; up && !g_inPopup; up = up->parentItem())
        g_inPopup = up->inherits("QQuickPopupItem");
    g_pressesThen = LastInput::presses();
}

QQuickItem* in(const QQuickWindow* window)
{
    QQuickItem* control = g_pressedByScreenReader;
    if (LastInput::presses() != g_pressesThen)
        return nullptr;
    return control && window && control->window() == window ? control : nullptr;
}

bool wentFrom(const QQuickWindow* window)
{
    if (g_inPopup || !window || g_windowThen != window || LastInput::presses() != g_pressesThen)
        return false;
    // (A control whose screen went is out of the window before it is deleted.)
    const QQuickItem* control = g_pressedByScreenReader;
    return !control || control->window() != window;
}

} // namespace ScreenReaderOpener
