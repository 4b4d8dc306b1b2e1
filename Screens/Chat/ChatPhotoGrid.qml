// The files a message carries, 120 at a time: thumbnail cards (the first
// layout) or list rows, the button that shows the next 120, and, under the
// files of the current working set, its toolbar. A click asks the assistant
// to read a file; a right-click opens the file's menu.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Files
import Korvane.Assistant

Column {
    id: grid
    objectName: "chatPhotoGrid"
    required property AssistantState assistant
    required property string messageId
    readonly property bool asList: assistant.resultsAsList
    // Adaptive columns between 80 and 92 wide with 8 between them.
    readonly property int columns: Math.max(1, Math.floor((width + 8) / 88))
    readonly property real cellWidth: (width - (columns - 1) * 8) / columns

    width: 620
    spacing: 6

    ChatFileGrid {
        id: page
        assistant: grid.assistant
        messageId: grid.messageId
    }

    function openMenu(file, item, x, y) {
        fileMenu.openFor(file, item, x, y);
    }

    Grid {
        objectName: "chatCards"
        visible: !grid.asList
        columns: grid.columns
        columnSpacing: 8
        rowSpacing: 10
        Repeater {
            model: grid.asList ? null : page.files
            ResultFileCard {
                width: grid.cellWidth
                assistant: grid.assistant
                onMenuWanted: (file, item, x, y) => grid.openMenu(file, item, x, y)
            }
        }
    }

    Column {
        objectName: "chatRows"
        visible: grid.asList
        width: grid.width
        spacing: 4
        Repeater {
            model: grid.asList ? page.files : null
            ResultFileRow {
                width: grid.width
                assistant: grid.assistant
                onMenuWanted: (file, item, x, y) => grid.openMenu(file, item, x, y)
            }
        }
    }

    // The next page.
    Text {
        objectName: "chatLoadMore"
        visible: page.pagingText !== ""
        text: page.pagingText
        color: Vesperin.aurora
        font.family: Vesperin.mono
        font.pixelSize: 10
        font.weight: Font.Medium
        PressArea {
            Accessible.name: page.pagingText
            anchors.fill: parent
            anchors.margins: -3
            cursorShape: Qt.PointingHandCursor
            onActivated: page.loadMore()
        }
    }

    // (A Repeater rather than a Loader: a reused row of a list cannot load a
    // bound component in Qt 6.4.)
    Repeater {
        model: page.showsToolbar && grid.assistant.hasResultSet ? 1 : 0
        AssistantToolbar {
            width: grid.width
            assistant: grid.assistant
        }
    }

    FileActionsMenu {
        id: fileMenu
    }
}
