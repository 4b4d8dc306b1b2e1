// A status dot with a soft glow; when `pulsing` it breathes between half and
// full opacity, 0.8 seconds each way.
import QtQuick
import Korvane.Shell

Item {
    id: dot
    property color color: Vesperin.aurora
    property real diameter: 8
    property bool pulsing: false
    property bool on: false

    implicitWidth: diameter
    implicitHeight: diameter
    opacity: pulsing ? (on ? 1.0 : 0.5) : 1.0

    Behavior on opacity {
        enabled: dot.pulsing
        NumberAnimation { duration: 800; easing.type: Easing.InOutQuad }
    }

    Rectangle {
        anchors.centerIn: parent
        width: dot.diameter + 8
        height: width
        radius: width / 2
        color: Vesperin.auroraGlow
        opacity: 0.45
    }
    Rectangle {
        anchors.centerIn: parent
        width: dot.diameter + 4
        height: width
        radius: width / 2
        color: Vesperin.auroraGlow
        opacity: 0.7
    }
    Rectangle {
        anchors.centerIn: parent
        width: dot.diameter
        height: width
        radius: width / 2
        color: dot.color
    }

    Timer {
        running: dot.pulsing && dot.visible
        interval: 800
        repeat: true
        triggeredOnStart: true
        onTriggered: dot.on = !dot.on
    }
}
