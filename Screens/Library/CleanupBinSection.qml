// The Bin's list, shown under the metric tiles while the Bin card is open:
// what the Trash holds, largest first (at most 200 rows; a line counts the
// rest), opening the Trash in the file manager and emptying it (which asks).
// The keys on a row that goes (its item restored, the Bin read again) move to
// the row of the same item, or the one that takes its place, or "Open in
// Files" when none is left.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup

Rectangle {
    id: section
    objectName: "cleanupBinSection"
    required property CleanupState cleanup
    readonly property int entries: cleanup.trashEntries.count
    readonly property string body: CleanupScreenTexts.binBody(cleanup.trashUnreadable, entries, cleanup.trashLoading)

    // The keys on a row that goes, or in its menu as it goes with it, go
    // on to the row of the same item, the one in its place, or "Open in
    // Files" when none is left.
    RowKeys {
        id: rowKeys
        onGiveTo: row => row.forceActiveFocus(Qt.TabFocusReason)
        onNoRowLeft: {
            if (section.visible)
                openMouse.forceActiveFocus(Qt.TabFocusReason);
        }
    }

    width: parent ? parent.width : 600
    height: col.implicitHeight + 28
    radius: 12
    color: Vesperin.onyx
    border.width: 1
    border.color: Vesperin.char

    Column {
        id: col
        x: 14; y: 14
        width: parent.width - 28
        spacing: 0

        Item {
            width: parent.width
            height: Math.max(28, header.implicitHeight)
            Row {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "IN THE BIN"
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    font.letterSpacing: 1
                }
                BusyIndicator {
                    objectName: "cleanupBinSpinner"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: section.cleanup.trashLoading
                    running: visible
                    implicitWidth: 14
                    implicitHeight: 14
                }
            }
            Row {
                id: header
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Text {
                    objectName: "cleanupBinOpen"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Open in Files"
                    color: openMouse.containsMouse ? Vesperin.aurora : Vesperin.fgMuted
                    font.family: Vesperin.mono
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    PressArea {
                        Accessible.name: parent.text
                        id: openMouse
                        anchors.fill: parent
                        anchors.margins: -4
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onActivated: section.cleanup.openTrashFolder()
                    }
                }
                Row {
                    objectName: "cleanupBinEmptying"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: section.cleanup.trashEmptying
                    spacing: 6
                    BusyIndicator {
                        anchors.verticalCenter: parent.verticalCenter
                        running: parent.visible
                        implicitWidth: 18
                        implicitHeight: 18
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Emptying…"
                        color: Vesperin.fgMuted
                        font.family: Vesperin.mono
                        font.pixelSize: 11
                        font.weight: Font.Medium
                    }
                }
                CTA {
                    objectName: "cleanupBinEmpty"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !section.cleanup.trashEmptying && section.entries > 0
                    title: CleanupScreenTexts.binEmptyTitle(section.cleanup.trashBytes)
                    icon: "trash"
                    small: true
                    onClicked: section.cleanup.emptyTrash()
                }
            }
        }
        Item { width: 1; height: 10 }
        Text {
            objectName: "cleanupBinBody"
            visible: section.body !== ""
            width: parent.width
            topPadding: 14
            bottomPadding: 14
            text: section.body
            wrapMode: Text.WordWrap
            color: Vesperin.fgFaint
            font.family: Vesperin.sans
            font.pixelSize: 13
        }
        Column {
            objectName: "cleanupBinRows"
            visible: section.body === ""
            width: parent.width
            Repeater {
                id: binRows
                model: section.cleanup.trashEntries
                onItemRemoved: (index, item) => rowKeys.going(binRows, index, item, "")
                delegate: CleanupBinRow {
                    required property int index
                    visible: index < CleanupScreenTexts.binRows
                    cleanup: section.cleanup
                }
            }
            Text {
                objectName: "cleanupBinMore"
                visible: text !== ""
                topPadding: 10
                bottomPadding: 10
                text: CleanupScreenTexts.binMore(section.entries)
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
            }
        }
    }
}
