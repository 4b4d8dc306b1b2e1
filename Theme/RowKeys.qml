// Keys in a row of a list that goes (a row removed from its own menu, or the
// whole list drawn anew after a change) would be left nowhere. Told of each
// row as it goes, this puts them back once the rows are drawn again, ringed:
// at the same place in the row of the same name, else in the row now in its
// place, else in the last row; with no row left it says so (`noRowLeft`).
// What a place is, the list's own rows know:
//   RowKeys { id: rowKeys
//       onGiveTo: (row, place) => (row as MyRow).takeKeys(place)
//       onNoRowLeft: addButton.forceActiveFocus(Qt.TabFocusReason) }
//   Repeater { id: rows
//       onItemRemoved: (index, item) => rowKeys.going(rows, index, item, (item as MyRow).placeOf(rowKeys.keysAt)) }
// A row's name is its objectName, or the property `key` names where names
// can repeat (a file's id in a list of files).
import QtQuick

Item {
    id: rowKeys
    visible: false

    // The control with the keys or, while a menu holds them, the one the
    // menu gives them back to (the button of a row whose entry removed it).
    readonly property Item keysAt: keyFocus.heldByPopup() ? keyFocus.popupOpener() : keyFocus.keysAt

    property string key: "objectName"

    signal giveTo(Item row, string place)
    signal noRowLeft()

    KeyFocus { id: keyFocus }

    property var leftAt: null
    // `row` of `rows`, at `index`, goes; `place` is where in it the keys are.
    function going(rows: Repeater, index: int, row: Item, place: string) {
        let p = rowKeys.keysAt;
        while (p && p !== row)
            p = p.parent;
        if (!row || !p)
            return;
        rowKeys.leftAt = { rows: rows, index: index, name: row[rowKeys.key], place: place };
        later.restart();
    }
    // Once the rows are drawn again (and a menu that went with its row is gone).
    Timer {
        id: later
        interval: 0
        onTriggered: rowKeys.giveLeft()
    }
    // A row can go while its own menu is open (its item gone elsewhere, the
    // list read again): the menu holds the keys until it goes after its row,
    // and they are handed on once it has let them go.
    Connections {
        target: keyFocus
        enabled: rowKeys.leftAt !== null
        function onKeysAtChanged() {
            if (!keyFocus.heldByPopup())
                later.restart();
        }
    }
    function giveLeft() {
        const left = rowKeys.leftAt;
        if (!left || keyFocus.heldByPopup())
            return;
        rowKeys.leftAt = null;
        const rows = left.rows as Repeater;
        let target = null;
        for (let i = 0; left.name !== undefined && left.name !== "" && i < rows.count && !target; ++i) {
            const row = rows.itemAt(i);
            if (row && row[rowKeys.key] === left.name)
                target = row;
        }
        if (!target && rows.count > 0)
            target = rows.itemAt(Math.min(left.index, rows.count - 1));
        if (target)
            rowKeys.giveTo(target, left.place);
        else
            rowKeys.noRowLeft();
    }
}
