// A plain text link with an arrow ("Take me there →", "Open Find →").
import QtQuick
import Korvane.Theme
import Korvane.Shell

Pressable {
    id: link
    property string text
    property string icon: ""
    property bool arrow: true
    property color tint: Vesperin.aurora
    signal clicked()

    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.focusable: true
    onActivated: clicked()

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 4
    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Symbol {
            visible: link.icon !== ""
            name: link.icon
            size: 11
            color: link.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: link.text
            color: link.tint
            font.family: Vesperin.mono
            font.pixelSize: 11
            font.weight: Font.Medium
            font.underline: mouse.containsMouse
            anchors.verticalCenter: parent.verticalCenter
        }
        Symbol {
            visible: link.arrow
            name: "arrow.right"
            size: 10
            weight: 1.6
            color: link.tint
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
}
