// The thin indeterminate strip shown while a query runs: an accent capsule a
// third of the width sweeps left to right every 0.85 seconds. While it runs
// a screen reader hears a busy progress bar, named by its user; idle, nothing.
import QtQuick
import QtQuick.Templates as T
import Korvane.Shell

T.ProgressBar {
    id: bar
    property bool active: false
    // It cannot say how far the query is.
    indeterminate: true
    focusPolicy: Qt.NoFocus
    Accessible.ignored: !active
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
