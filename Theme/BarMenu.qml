// The look of Korvane's menus: the bar's pull-down menus and the context menus.
// Opened from the keyboard (a key was the last input, not the pointer), a
// menu highlights and rings its first entry that can act, as desktop menus
// do, so Return chooses it and the arrows move on from it; opened by the
// pointer it highlights nothing. A menu of choices names the current one
// (`startIndex`): the keys start there instead, and, however the menu was
// opened, a menu too long for the window is scrolled to show it.
import QtQuick
import QtQuick.Controls
import Korvane.Shell

Menu {
    id: menu
    // What a screen reader calls the menu as it opens: the name of what
    // opened it ("More", "Actions for report.pdf").
    required property string name
    padding: 5
    background: Rectangle {
        implicitWidth: 230
        radius: 10
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.charBright
    }
    delegate: MenuEntry {}
    // The entry of the current choice, in a menu of choices (-1: none).
    property int startIndex: -1

    // A screen reader hears the popup's own item as the menu, which Qt leaves
    // unnamed; the style's scroll indicator beside the entries is for the eye.
    function nameForScreenReaders() {
        const popupItem = menu.contentItem.parent;
        if (popupItem !== null)
            popupItem.Accessible.name = menu.name;
        const indicator = menu.contentItem.ScrollIndicator.vertical;
        if (indicator !== null)
            indicator.Accessible.ignored = true;
    }
    Component.onCompleted: nameForScreenReaders()
    onNameChanged: nameForScreenReaders()

    onOpened: {
        const start = menu.startIndex >= 0 && menu.startIndex < menu.count ? menu.itemAt(menu.startIndex) as MenuItem : null;
        const list = menu.contentItem as ListView;
        if (start !== null && list !== null)
            list.positionViewAtIndex(menu.startIndex, ListView.Center);
        if (!ShellKit.lastInputWasKey())
            return;
        if (start !== null && start.enabled && start.visible) {
            menu.currentIndex = menu.startIndex;
            start.focusReason = Qt.TabFocusReason;
            return;
        }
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
