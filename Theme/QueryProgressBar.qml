// The thin indeterminate strip shown while a query runs: an accent capsule a
// third of the width sweeps left to right every 0.85 seconds.
import QtQuick
import Korvane.Shell

Item {
    id: bar
    property bool active: false
    implicitHeight: 2.5
    height: 2.5
    clip: true

    Rectangle {
        id: capsule
        visible: bar.active
        width: bar.width * 0.35
        height: 2.5
        radius: 1.25
        color: Vesperin.aurora
        x: -width
    }
    NumberAnimation {
        target: capsule
        property: "x"
        from: -bar.width * 0.35
        to: bar.width
        duration: 850
        loops: Animation.Infinite
        running: bar.active && bar.visible
        onRunningChanged: if (!running) capsule.x = -capsule.width
    }
}
