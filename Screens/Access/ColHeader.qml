// A column's header row: the tinted badge, the title, an optional trailing
// caption, and whatever the column puts at the end (`control`).
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: head
    property string title
    property string icon
    property color tint: Vesperin.aurora
    property string trailing: ""
    property string trailingName: ""
    default property alias control: end.data

    implicitHeight: 32
    height: 32

    Rectangle {
        id: badge
        width: 26; height: 26; radius: 9
        anchors.verticalCenter: parent.verticalCenter
        color: Qt.rgba(head.tint.r, head.tint.g, head.tint.b, 0.14)
        Symbol { anchors.centerIn: parent; name: head.icon; size: 13; weight: 1.5; color: head.tint }
    }
    Text {
        id: titleText
        anchors.left: badge.right; anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: head.title
        color: Vesperin.fg
        font.family: Vesperin.sans; font.pixelSize: 14; font.weight: Font.DemiBold; font.letterSpacing: -0.135
    }
    // Where the column is narrow (the permissions open beside it in the
    // narrowest window) the caption's two counts go one under the other
    // rather than lose their end.
    TextMetrics {
        id: oneLine
        font: trailingText.font
        text: head.trailing
    }
    Text {
        id: trailingText
        objectName: head.trailingName
        visible: head.trailing !== ""
        anchors.left: titleText.right; anchors.leftMargin: 10
        anchors.right: end.left; anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: oneLine.advanceWidth <= width ? head.trailing : head.trailing.replace(" · ", "\n")
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        lineHeight: 0.9
        elide: Text.ElideRight
        color: Vesperin.fgFaint
        font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium; font.letterSpacing: 0.5
    }
    Row {
        id: end
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
    }
}
