// The version history: every version newest first, each with a picture of
// its first page, its number and note; the version on show is marked
// "SHOWING", every other one offers "Restore". A click on a row shows its
// version. Made anew each time it opens, so its pictures are rendered anew.
// From the keyboard the list is one stop, whose keys are on a row: Up and
// Down move along the rows (starting on the version on show), Return or
// Space shows the row's version, and Tab goes on to the "Restore" buttons.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Rectangle {
    id: panel
    objectName: "studioHistoryPanel"
    property StudioState studio: null
    implicitWidth: 330
    implicitHeight: column.implicitHeight + 24
    width: 330
    color: Vesperin.onyx
    // The list of versions, where the keys start as the history opens (on
    // the row of the version on show).
    readonly property alias firstFocus: rows

    StudioVersionHistory {
        id: history
        studio: panel.studio
    }

    Column {
        id: column
        x: 12; y: 12
        width: parent.width - 24
        spacing: 8

        Text {
            text: "VERSION HISTORY"
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium; font.letterSpacing: 1
        }
        ListView {
            id: rows
            objectName: "studioHistoryRows"
            width: parent.width
            height: Math.min(420, contentHeight)
            spacing: 4
            clip: true
            model: history
            activeFocusOnTab: true
            // The keys start on the version on show, and come back to it
            // whenever the versions change (a version shown or restored).
            currentIndex: history.showingRow
            Accessible.role: Accessible.List
            Accessible.name: "Versions"
            function showCurrent(event) {
                if (rows.currentIndex < 0 || event.isAutoRepeat)
                    return;
                event.accepted = true;
                history.show(history.versionAt(rows.currentIndex));
            }
            Keys.onReturnPressed: event => rows.showCurrent(event)
            Keys.onEnterPressed: event => rows.showCurrent(event)
            Keys.onSpacePressed: event => rows.showCurrent(event)
            ScrollBar.vertical: ScrollBar { policy: rows.contentHeight > rows.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

            delegate: Rectangle {
                id: row
                required property int versionIx
                required property string label
                required property string note
                required property bool showing
                required property bool hasImage
                required property var image
                required property string rowHelp
                required property string restoreHelp
                objectName: "studioHistoryRow:" + versionIx
                width: rows.width
                height: Math.max(54, info.implicitHeight) + 12
                radius: 8
                color: showing ? Qt.rgba(Vesperin.auroraSoft.r, Vesperin.auroraSoft.g, Vesperin.auroraSoft.b,
                                         Vesperin.auroraSoft.a * 0.5) : "transparent"
                Accessible.role: Accessible.ListItem
                Accessible.name: row.label
                Accessible.description: row.note
                // The version on show reads as the chosen one.
                Accessible.checkable: true
                Accessible.checked: row.showing
                Accessible.onPressAction: history.show(row.versionIx)
                // Drawn just inside the row, which the list's edges would cut,
                // while the keys are on the row itself (not on its "Restore").
                FocusRing {
                    target: row
                    gap: -2
                    shown: row.Window.activeFocusItem === row
                }

                MouseArea {
                    id: rowMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: history.show(row.versionIx)
                }
                ToolTip.visible: rowMouse.containsMouse
                ToolTip.delay: 800
                ToolTip.text: row.rowHelp

                Rectangle {
                    id: picture
                    x: 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40; height: 54; radius: 4
                    color: "white"
                    border.width: 1
                    border.color: Vesperin.char
                    clip: true
                    StudioImageItem {
                        objectName: "studioHistoryPicture"
                        anchors.fill: parent
                        anchors.margins: 1
                        image: row.image
                        visible: row.hasImage
                    }
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 1
                        visible: !row.hasImage
                        color: Qt.rgba(0, 0, 0, 0.06)
                        BusyIndicator { anchors.centerIn: parent; width: 16; height: 16; running: !row.hasImage }
                    }
                }
                Column {
                    id: info
                    anchors.left: picture.right
                    anchors.leftMargin: 9
                    anchors.right: restore.visible ? restore.left : parent.right
                    anchors.rightMargin: 9
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Row {
                        spacing: 5
                        Text {
                            objectName: "studioHistoryLabel"
                            text: row.label
                            color: row.showing ? Vesperin.aurora : Vesperin.fg
                            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.DemiBold
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Rectangle {
                            objectName: "studioHistoryShowing"
                            visible: row.showing
                            width: tag.implicitWidth + 10
                            height: tag.implicitHeight + 3
                            radius: height / 2
                            color: Vesperin.auroraSoft
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                id: tag
                                anchors.centerIn: parent
                                text: "SHOWING"
                                color: Vesperin.aurora
                                font.family: Vesperin.mono; font.pixelSize: 8; font.weight: Font.DemiBold; font.letterSpacing: 0.6
                            }
                        }
                    }
                    Text {
                        objectName: "studioHistoryNote"
                        width: parent.width
                        text: row.note
                        color: Vesperin.fgMuted
                        font.family: Vesperin.sans; font.pixelSize: 11
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
                AbstractButton {
                    id: restore
                    objectName: "studioHistoryRestore:" + row.versionIx
                    Accessible.name: "Restore " + row.label
                    Accessible.description: row.restoreHelp
                    visible: !row.showing
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    hoverEnabled: true
                    padding: 0
                    contentItem: Text {
                        leftPadding: 8; rightPadding: 8; topPadding: 4; bottomPadding: 4
                        text: "Restore"
                        color: Vesperin.aurora
                        font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                    }
                    background: Rectangle { radius: height / 2; color: Vesperin.auroraSoft }
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: row.restoreHelp
                    onClicked: history.restore(row.versionIx)
                }
            }
        }
    }
}
