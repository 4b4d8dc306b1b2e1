// The toast: a short message in a pill 22 points above the window's bottom
// edge, which a screen reader hears as an alert. Only the pill takes clicks.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: toast
    property var message: null
    // Raised by this much over the window's bottom edge (another toast below).
    property real lift: 0
    readonly property real pillHeight: pill.height
    readonly property bool shown: message !== null && message !== undefined

    anchors.fill: parent
    visible: shown

    SoftShadow {
        anchors.fill: pill
        radius: pill.radius
        blur: 20
        offsetY: 8
        color: Vesperin.dark ? Qt.rgba(0, 0, 0, 0.5) : Vesperin.hex("141E3C", 0.18)
    }
    Rectangle {
        id: pill
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 22 + toast.lift
        width: Math.min(row.implicitWidth, toast.width - 80) + 36
        height: row.height + 24
        radius: 11
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.charBright
        // An alert to a screen reader, which says the message as it shows.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: label.text
        MouseArea { anchors.fill: parent }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10
            Rectangle {
                width: 7; height: 7; radius: 3.5
                color: Vesperin.aurora
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: label
                text: toast.shown ? String(toast.message) : ""
                width: Math.min(implicitWidth, toast.width - 80 - 17)
                wrapMode: Text.Wrap
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 13
                font.weight: Font.Medium
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
