// The look of Korvane's menus: the bar's pull-down menus and the context menus.
// Opened from the keyboard (a key was the last input, not the pointer), a
// menu highlights and rings its first entry that can act, as desktop menus
// do, so Return chooses it and the arrows move on from it; opened by the
// pointer it highlights nothing.
import QtQuick
import QtQuick.Controls
import Korvane.Shell

Menu {
    id: menu
    padding: 5
    background: Rectangle {
        implicitWidth: 230
        radius: 10
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.charBright
    }
    delegate: MenuEntry {}

    onOpened: {
        if (!ShellKit.lastInputWasKey())
            return;
        for (let i = 0; i < menu.count; ++i) {
            const entry = menu.itemAt(i) as MenuItem;
            if (entry !== null && entry.enabled && entry.visible) {
                menu.currentIndex = i;
                // Focused as the arrows focus an entry, so it is ringed as they ring it.
                entry.focusReason = Qt.TabFocusReason;
                return;
            }
        }
    }
}
