// A tab of a row of tabs (the tabs are the children of one item, e.g. a Row
// of a Repeater's tabs). To the keys the row is one stop, the chosen tab;
// Left and Right (round the ends), Home and End choose another tab and take
// the keys with it, ringed. The row says what choosing does:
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

    function tabs(): list<Item> {
        const out = [];
        const siblings = tab.parent ? tab.parent.children : [];
        for (let i = 0; i < siblings.length; ++i) {
            const other = siblings[i] as PageTab;
            if (other !== null && other.visible)
                out.push(other);
        }
        return out;
    }
    function chooseByKey(index: int) {
        const row = tab.tabs();
        if (row.length === 0)
            return;
        const to = (index % row.length + row.length) % row.length;
        tab.chose(to);
        for (let i = 0; i < row.length; ++i) {
            const other = row[i] as PageTab;
            if (other.tabIndex === to)
                other.forceActiveFocus(Qt.TabFocusReason);
        }
    }
    Keys.onLeftPressed: tab.chooseByKey(tab.tabIndex - 1)
    Keys.onRightPressed: tab.chooseByKey(tab.tabIndex + 1)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
            event.accepted = true;
            tab.chooseByKey(event.key === Qt.Key_Home ? 0 : tab.tabs().length - 1);
        }
    }
}
