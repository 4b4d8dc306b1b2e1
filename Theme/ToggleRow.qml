// A settings row: a name, an explanation and a switch, with a rule below.
import QtQuick
import Korvane.Shell

Item {
    id: rowItem
    property string title
    property string sub
    property bool on: false
    signal toggled()

    width: parent ? parent.width : implicitWidth
    implicitWidth: 400
    implicitHeight: Math.max(texts.implicitHeight, 24) + 28

    Column {
        id: texts
        anchors.left: parent.left
        anchors.right: toggle.left
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            width: parent.width
            text: rowItem.title
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 14
            font.weight: Font.Medium
        }
        Text {
            width: parent.width
            text: rowItem.sub
            visible: text !== ""
            wrapMode: Text.WordWrap
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 12
        }
    }
    V2Switch {
        id: toggle
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        on: rowItem.on
        label: rowItem.title
        Accessible.description: rowItem.sub
        onClicked: rowItem.toggled()
    }
    Hairline {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
