// A settings row: a title and a wrapping caption on the left, the row's
// control on the right, a rule below.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: row
    property string title
    property string sub
    default property alias control: controlSlot.data
    property alias leading: leadingSlot.data
    property alias badge: badgeSlot.data

    width: parent ? parent.width : 400
    implicitHeight: Math.max(texts.implicitHeight, controlSlot.childrenRect.height) + 28
    height: implicitHeight

    Column {
        id: texts
        anchors.left: parent.left
        anchors.right: controlSlot.left
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5
        Row {
            spacing: 8
            Item {
                id: leadingSlot
                width: childrenRect.width
                height: titleText.height
                visible: children.length > 0
            }
            Text {
                id: titleText
                text: row.title
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 14
                font.weight: Font.Medium
            }
            Item {
                id: badgeSlot
                width: childrenRect.width
                height: titleText.height
                visible: children.length > 0
            }
        }
        Text {
            width: parent.width
            text: row.sub
            visible: text !== ""
            wrapMode: Text.WordWrap
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 12
        }
    }
    Item {
        id: controlSlot
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
    Hairline {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
