// The bar that floats over the foot of the clean-up screen while files are
// selected: how many, compress them, move them to the Trash, or clear the
// selection. The toast of a move comes from the move once it has finished.
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup

Item {
    id: bar
    objectName: "cleanupActionBar"
    required property CleanupState cleanup
    readonly property int count: cleanup.cleanupSelected.length

    implicitWidth: panel.width
    implicitHeight: panel.height + 18

    SoftShadow {
        anchors.fill: panel
        radius: 13
        blur: 30
        offsetY: 14
        color: Qt.rgba(0, 0, 0, 0.55)
    }
    Rectangle {
        id: panel
        width: row.implicitWidth + 30
        height: row.implicitHeight + 20
        radius: 13
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.charBright

        Row {
            id: row
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Text {
                objectName: "cleanupSelectedCount"
                anchors.verticalCenter: parent.verticalCenter
                rightPadding: 6
                text: CleanupScreenTexts.selectedText(bar.count)
                color: Vesperin.fg
                font.family: Vesperin.mono
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            CTA {
                objectName: "cleanupCompress"
                anchors.verticalCenter: parent.verticalCenter
                title: "Compress"
                icon: "arrow.down.right.and.arrow.up.left"
                ghost: true
                small: true
                onClicked: AppState.compression.openCompressSheet("cleanup", bar.cleanup.cleanupSelectedRows())
            }
            CTA {
                objectName: "cleanupMoveToTrash"
                anchors.verticalCenter: parent.verticalCenter
                title: "Move to Trash"
                icon: "trash"
                small: true
                onClicked: bar.cleanup.trashSelected()
            }
            Rectangle {
                objectName: "cleanupClearSelection"
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: Vesperin.char
                Symbol {
                    anchors.centerIn: parent
                    name: "xmark"
                    size: 13
                    color: Vesperin.fgFaint
                }
                PressArea {
                    Accessible.name: "Clear selection"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onActivated: bar.cleanup.clearCleanupSelection()
                }
            }
        }
    }
}
