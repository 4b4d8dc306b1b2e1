// The ring of a list whose rows show the keys only once one of them is marked
// (a stock list, such as the folder list of the panels Qt draws): round the
// whole list, just inside its edges, while the list itself holds the keys
// and no row is marked, so that the keyboard's place shows before the first
// arrow marks a row. Whoever unmarks the rows unheard (its signals blocked)
// asks it to look again (reread()).
//     ListFocusRing { list: folderList }
import QtQuick

FocusRing {
    id: ring
    required property ListView list
    // The marked row, -1 with none.
    property int row: list ? list.currentIndex : -1
    function reread() { ring.row = Qt.binding(() => ring.list ? ring.list.currentIndex : -1); }
    target: list
    gap: -2
    targetRadius: 2
    shown: list !== null && list.activeFocus && row < 0
}
