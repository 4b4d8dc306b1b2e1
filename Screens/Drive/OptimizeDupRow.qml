// One duplicate set of the Optimise page's card: the oldest copy's name, the
// copies and the space they take, a button that shows every copy in the file
// manager and one that moves all but the oldest to the Trash (both named for
// the set to a screen reader; the second's tooltip, on hover and while it has
// the keys, names the copy kept and the copies that go).
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup

Rectangle {
    id: row
    objectName: "optimizeDupRow:" + name
    required property CleanupState cleanup
    required property string groupId
    required property string name
    required property real size
    required property int copies
    required property string removeHint
    // Gives the keys to its remove button.
    function takeKeys() { removeButton.forceActiveFocus(Qt.TabFocusReason); }

    width: parent ? parent.width : 600
    height: layout.implicitHeight + 20
    radius: 10
    color: Vesperin.vesperin
    border.width: 1
    border.color: Vesperin.char

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 13
        anchors.rightMargin: 13
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            radius: 8
            color: Vesperin.vesperin
            Symbol {
                anchors.centerIn: parent
                name: "doc.on.doc.fill"
                size: 13
                color: Vesperin.solar
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 40
            Layout.rightMargin: 8
            spacing: 2
            Text {
                objectName: "dupRowName"
                Layout.fillWidth: true
                text: row.name
                elide: Text.ElideMiddle
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 13
                font.weight: Font.Medium
            }
            Text {
                objectName: "dupRowLine"
                Layout.fillWidth: true
                text: OptimizeTexts.dupDetail(row.copies, row.size)
                elide: Text.ElideRight
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
            }
        }
        Rectangle {
            objectName: "dupRowReveal"
            Layout.preferredWidth: 26
            Layout.preferredHeight: 26
            radius: 7
            color: Vesperin.vesperin
            Symbol {
                anchors.centerIn: parent
                name: "eye"
                size: 11
                color: Vesperin.fgMuted
            }
            PressArea {
                Accessible.name: "Show the copies of " + row.name + " in Files"
                id: revealMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onActivated: row.cleanup.revealDupGroup(row.groupId)
            }
            ToolTip.visible: revealMouse.containsMouse
            ToolTip.text: "Show the copies in Files"
        }
        CTA {
            id: removeButton
            objectName: "dupRowRemove"
            title: OptimizeTexts.dupRemoveTitle(row.copies)
            Accessible.name: OptimizeTexts.dupRemoveTitle(row.copies)
                             + (row.copies === 2 ? " extra copy of " : " extra copies of ") + row.name
            icon: "trash"
            ghost: true
            small: true
            Accessible.description: row.removeHint
            ToolTip.visible: removeButton.hover || removeButton.activeFocus
            ToolTip.text: row.removeHint
            onClicked: row.cleanup.removeDuplicates(row.groupId)
        }
    }
}
