// The control a screen reader pressed last, as the opener of the sheet,
// panel or question the press brings up. A screen reader's press acts on a
// control without moving the keys to it (a click and Space on it go where
// the keys are, or bring them there), so what had the keys before the press
// is no opener: closing, a sheet gives the keys to the pressed control
// instead. The press counts until the person next presses a key or a
// pointer button in a window of the application: the keys follow those
// themselves.
#pragma once

class QQuickItem;
class QQuickWindow;

namespace ScreenReaderOpener {

// Called as a screen reader acts on `item`: remembered as the control that
// acted, or, where the keys cannot go to `item` itself (a label inside a
// card), the nearest one around it that Tab reaches.
void pressed(QQuickItem* item);

// The control a screen reader pressed last in `window`, while it is still
// there and nothing was pressed in a window since; null otherwise.
QQuickItem* in(const QQuickWindow* window);

// Whether the control a screen reader pressed last in `window` has left it
// since, nothing pressed in a window meanwhile: it went with the screen it
// was on, as a card's "Open" does, and the keys, which stayed where they
// were, are not where the person is. (Not an entry of a menu: its menu
// gives the keys back to the menu's button, as it does after the keyboard.)
bool wentFrom(const QQuickWindow* window);

} // namespace ScreenReaderOpener
