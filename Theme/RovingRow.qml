// A row of a list (or a card of a grid) whose rows are one stop in Tab order:
// the view's current item, which the view keeps while it is scrolled away, is
// the stop, then the row's own controls (its tick, its buttons); the arrows
// move the stop to the other rows. The row with the keys is the selected one
// and is scrolled into view, as is a control of the row that takes them (it
// calls reveal()). The row shows the ring while it has the keys, or while it
// is the selected row and its view holds them; a click gives the row the
// keys (takeKeysByClick()) without a ring, as a click shows none, so that the
// arrows and Tab go on from it. The row says which view it is in and whether
// it is the selection, and selects itself when asked:
//     RovingRow {
//         view: ListView.view
//         isCurrentItem: ListView.isCurrentItem
//         current: <the row is the selection>
//         onSelectAsked: <select the row>
//     }
// (The view keeps its current item on the selected row as the rows come
// again: RovingCurrent.)
import QtQuick
import QtQuick.Controls

Item {
    id: row
    required property int index
    // The view the row is a delegate of (its ListView.view or GridView.view),
    // and whether the row is that view's current item.
    property ItemView view: null
    property bool isCurrentItem: false
    // The row is the selection.
    property bool current: false
    // The corner radius the ring follows.
    property real ringRadius: 8
    // The row took the keys while another one is selected: it is to become
    // the selection.
    signal selectAsked()

    readonly property bool tabStop: isCurrentItem
    // (It stays a stop while it has the keys, as Qt requires of the item
    // with the keys, until they move on with the selection.)
    activeFocusOnTab: tabStop || activeFocus
    onActiveFocusChanged: {
        if (!activeFocus) {
            row.forgetClick();
            return;
        }
        if (!current)
            row.selectAsked();
        reveal();
    }
    function reveal() {
        if (view !== null)
            view.positionViewAtIndex(index, ItemView.Contain);
    }
    // The selection moved here (by the arrows, say): the row becomes the
    // view's current item, and takes the keys when its view holds them.
    onCurrentChanged: {
        if (!current || view === null)
            return;
        view.currentIndex = index;
        if (view.activeFocus)
            forceActiveFocus();
    }

    // The keys came with a click: no ring shows for them until they leave
    // the row for another control of the window. (A popup they go to, a
    // menu, hands them back as they came; a window gone to the back takes
    // them along and gives them back the same way.)
    property bool keysByClick: false
    function takeKeysByClick() {
        keysByClick = true;
        forceActiveFocus(Qt.MouseFocusReason);
    }
    // (Asked as the row loses the keys, when the window knows where they went.)
    function forgetClick() {
        for (let p = row.Window.activeFocusItem; p; p = p.parent)
            if (p === row.Overlay.overlay)
                return;
        if (row.Window.activeFocusItem !== null)
            keysByClick = false;
    }

    FocusRing {
        target: row
        targetRadius: row.ringRadius
        // On the row itself, or on the selected row while its view holds the
        // keys; not while a control of the row (its tick, a button) has them,
        // which shows its own.
        shown: (row.activeFocus && !row.keysByClick)
               || (row.current && row.view !== null && row.view.Window.activeFocusItem === row.view)
    }
}
