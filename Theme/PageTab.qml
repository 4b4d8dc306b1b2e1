// A tab of a row of tabs (the tabs are the children of one item, e.g. a Row
// of a Repeater's tabs). To the keys the row is one stop, the chosen tab;
// Left and Right (round the ends), Home and End choose another tab and take
// the keys with it, ringed (passing over a tab that is turned off). The row
// says what choosing does:
//     PageTab { tabIndex: index; chosen: index === view.page; onChose: i => view.page = i }
import QtQuick

Pressable {
    id: tab
    // Where the tab stands in its row, and whether it is the chosen one.
    property int tabIndex: 0
    property bool chosen: false
    // Tab `index` of the row is to be chosen (a press, or the keys).
    signal chose(int index)

    activeFocusOnTab: chosen || activeFocus
    Accessible.role: Accessible.PageTab
    Accessible.selectable: true
    Accessible.selected: chosen
    onActivated: tab.chose(tab.tabIndex)

    // The row's tabs that can be chosen now (shown, and not turned off), in
    // the order they stand.
    function tabs(): list<Item> {
        const out = [];
        const siblings = tab.parent ? tab.parent.children : [];
        for (let i = 0; i < siblings.length; ++i) {
            const other = siblings[i] as PageTab;
            if (other !== null && other.visible && other.acts)
                out.push(other);
        }
        return out;
    }
    // The keys' choice: the tab `step` on from this one, round the ends, or
    // the first (`toEnd` < 0) or the last (> 0); it takes the keys.
    function chooseNearby(step: int, toEnd: int) {
        const row = tab.tabs();
        if (row.length === 0)
            return;
        let at = row.indexOf(tab);
        if (toEnd !== 0)
            at = toEnd < 0 ? 0 : row.length - 1;
        else
            at = ((at + step) % row.length + row.length) % row.length;
        const other = row[at] as PageTab;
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
