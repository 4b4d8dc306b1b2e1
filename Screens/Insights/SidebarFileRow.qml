// One file of the sidebar: a pick mark, its picture, its name and a second
// line (its size, or its folder for a search result), and for a shared file
// the button that stops sharing it. A click anywhere else on the row picks.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

AbstractButton {
    id: row
    property var entry: ({})
    property bool picked: false
    // A shared file (with the revoke button) rather than a search result.
    property bool sharedRow: true
    property string detail
    property string help
    signal revoke()

    Accessible.name: row.entry.name || ""
    Accessible.description: row.detail
    Accessible.checkable: true
    Accessible.checked: row.picked

    implicitHeight: content.implicitHeight + 10
    hoverEnabled: true
    ToolTip.visible: hovered && row.help !== "" && !revokeButton.hovered
    ToolTip.text: row.help
    ToolTip.delay: 600

    background: Rectangle {
        x: 6
        width: row.width - 12
        height: row.height
        radius: 8
        color: row.picked ? Vesperin.auroraSoft : (row.hovered ? Vesperin.onyx : "transparent")
    }
    contentItem: Item {
        Row {
            id: content
            x: 16
            width: row.width - 32
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: row.sharedRow ? (row.picked ? "checkmark.square.fill" : "square")
                                    : (row.picked ? "checkmark.circle.fill" : "plus.circle")
                size: 13
                color: row.picked ? Vesperin.aurora : (row.sharedRow ? Vesperin.fgFaint : Vesperin.fgMuted)
            }
            V2Thumb { file: row.entry; anchors.verticalCenter: parent.verticalCenter }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                width: content.width - 13 - 30 - 16 - (revokeButton.visible ? revokeButton.width + 8 : 0)
                Text {
                    width: parent.width
                    text: row.entry.name || ""
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 12; font.weight: Font.Medium
                    elide: Text.ElideMiddle
                }
                Text {
                    width: parent.width
                    text: row.detail
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 8; font.weight: Font.Medium
                    elide: row.sharedRow ? Text.ElideRight : Text.ElideLeft
                }
            }
            AbstractButton {
                id: revokeButton
                objectName: "revokeButton"
                Accessible.name: "Revoke AI access for " + (row.entry.name || "this file")
                visible: row.sharedRow
                width: 16; height: 16
                anchors.verticalCenter: parent.verticalCenter
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: "Revoke AI access for this file"
                background: Rectangle { radius: 4; color: Vesperin.vesperin }
                contentItem: Item { Symbol { anchors.centerIn: parent; name: "xmark"; size: 8; weight: 1.6; color: Vesperin.fgFaint } }
                onClicked: row.revoke()
            }
        }
    }
}
