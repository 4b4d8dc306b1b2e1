// Keeps the current item of a view of RovingRows (its one Tab stop) on the
// selected row as the rows come again (another model, more rows shown), when
// that row is among them. `selectedRow` says which row is selected, -1 with
// none; it is asked each time the rows change.
//     ListView { id: list; RovingCurrent { view: list; selectedRow: () => pane.selectedRow() } }
import QtQuick

Item {
    id: keeper
    required property ItemView view
    required property var selectedRow
    visible: false

    Connections {
        target: keeper.view
        function onCountChanged() {
            const row = keeper.selectedRow();
            if (row >= 0 && row < keeper.view.count)
                keeper.view.currentIndex = row;
        }
    }
}
