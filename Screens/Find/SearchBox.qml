// The query field of Find. The search runs as one types, once typing pauses
// (in the Enrichment mode, which asks the model, only on Return); Return runs
// it at once and remembers it among the recent searches, as does a recent
// search; the clear button empties the query and runs the emptied search.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Search
import Korvane.Shell

Rectangle {
    id: box
    objectName: "searchBox"
    required property var screen
    readonly property FindState find: AppState.find

    implicitHeight: 52
    radius: 13
    color: Vesperin.onyx
    border.color: Vesperin.charBright
    border.width: 1

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        Symbol {
            Layout.preferredWidth: 17
            Layout.preferredHeight: 17
            name: "magnifyingglass"
            size: 17
            color: Vesperin.fgMuted
        }
        TextField {
            id: field
            objectName: "searchField"
            Accessible.name: "Search"
            Accessible.searchEdit: true
            Layout.fillWidth: true
            focus: true
            text: box.find.searchText
            // Whatever puts the text here searches it: typing and pasting,
            // and a screen reader or other assistive tool, which sets the
            // text outright (no edit of the field's own).
            onTextChanged: box.find.typeSearchText(text)
            onAccepted: box.find.submitSearch()
            placeholderText: "e.g. the perth airport bid deck"
            placeholderTextColor: Vesperin.fgFaint
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 16
            background: Item {}
            padding: 0
            // The result keys work from the field too: the arrows move the
            // selection, Alt+Return shows it in Files, Escape clears. A plain
            // Return only runs the search: the field takes it here, as the
            // text input would pass it on to the screen, which opens the
            // selected file on Return.
            Keys.onPressed: event => {
                const alt = (event.modifiers & Qt.AltModifier) !== 0;
                const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter;
                if (enter && !alt) {
                    event.accepted = true;
                    field.accepted();
                } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down || event.key === Qt.Key_Escape
                        || (enter && alt)) {
                    box.screen.handleKey(event);
                }
            }
        }
        Item {
            objectName: "searchClear"
            visible: box.find.searchText !== ""
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            Symbol { anchors.centerIn: parent; name: "xmark"; size: 13; color: Vesperin.fgFaint }
            PressArea {
                Accessible.name: "Clear search"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onActivated: {
                    box.find.searchText = "";
                    box.find.refreshResults();
                    field.forceActiveFocus();
                }
            }
        }
    }
}
