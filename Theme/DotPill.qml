// A capsule tag in one colour, optionally tinted and with a dot before it.
import QtQuick
import Korvane.Shell

Rectangle {
    id: pill
    property string text
    property color tint: Vesperin.aurora
    property bool filled: false
    property bool dot: false

    implicitWidth: row.implicitWidth + 14
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: filled ? Qt.rgba(tint.r, tint.g, tint.b, 0.08) : "transparent"
    border.width: 1
    border.color: Qt.rgba(tint.r, tint.g, tint.b, filled ? 0.4 : 0.5)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Rectangle {
            visible: pill.dot
            width: 4; height: 4; radius: 2
            color: pill.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: pill.text.toUpperCase()
            color: pill.tint
            font.family: Vesperin.mono
            font.pixelSize: 8
            font.weight: Font.Medium
            font.letterSpacing: 0.6
        }
    }
}
