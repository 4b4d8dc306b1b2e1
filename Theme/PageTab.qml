// A tab of a row of tabs (the tabs are the children of one item, e.g. a Row
// of a Repeater's tabs). To the keys the row is one stop, the chosen tab (or,
// while none that can be chosen is, the first);
// Left and Right (round the ends), Home and End choose another tab and take
// the keys with it, ringed (passing over a tab that is turned off). The row
// says what choosing does:
//     PageTab { tabIndex: index; chosen: index === view.page; onChose: i => view.page = i }
import QtQuick
import "SiblingChoices.js" as Choices

Pressable {
    id: tab
    // Where the tab stands in its row, and whether it is the chosen one.
    property int tabIndex: 0
    property bool chosen: false
    // Tab `index` of the row is to be chosen (a press, or the keys).
    signal chose(int index)

    // (It stays a stop while it has the keys, as Qt requires of the item with
    // the keys.)
    activeFocusOnTab: Choices.isStop(tab, o => tab.inRow(o), o => (o as PageTab).chosen) || activeFocus
    Accessible.role: Accessible.PageTab
    Accessible.selectable: true
    Accessible.selected: chosen
    onActivated: tab.chose(tab.tabIndex)

    // A tab of this row that can be chosen now (shown, and not turned off).
    function inRow(other: Item): bool {
        const t = other as PageTab;
        return t !== null && t.visible && t.acts;
    }
    // The keys' choice: the tab `step` on from this one, round the ends, or
    // the first (`toEnd` < 0) or the last (> 0); it takes the keys.
    function chooseNearby(step: int, toEnd: int) {
        const other = Choices.nearby(tab, o => tab.inRow(o), step, toEnd) as PageTab;
        if (!other)
            return;
        tab.chose(other.tabIndex);
        other.forceActiveFocus(Qt.TabFocusReason);
    }
    Keys.onLeftPressed: tab.chooseNearby(-1, 0)
    Keys.onRightPressed: tab.chooseNearby(1, 0)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
            event.accepted = true;
            tab.chooseNearby(0, event.key === Qt.Key_Home ? -1 : 1);
        }
    }
}
