// The bar that stands in for the progress bar while work is warming up: a
// highlight sweeps from beyond the left end to the right end every 1.1 s.
// A screen reader hears a busy progress bar, named by its user.
import QtQuick
import QtQuick.Templates as T
import Korvane.Shell

T.ProgressBar {
    id: bar
    property bool sweep: false
    // It cannot say how far the work is.
    indeterminate: true
    focusPolicy: Qt.NoFocus
    implicitHeight: 8
    width: parent ? parent.width : 200
    height: 8
    clip: true

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Vesperin.char
    }
    Rectangle {
        id: highlight
        objectName: "warmingHighlight"
        width: bar.width * 0.28
        height: bar.height
        radius: height / 2
        color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.75)
        x: bar.sweep ? bar.width * 0.72 : -bar.width * 0.28
        Behavior on x {
            enabled: bar.sweep
            NumberAnimation { duration: 1100; easing.type: Easing.InOutQuad }
        }
    }
    // Restarts from the left whenever the bar is shown again.
    Timer {
        interval: 1100
        repeat: true
        running: bar.visible
        triggeredOnStart: true
        onTriggered: {
            bar.sweep = false
            bar.sweep = true
        }
    }
    onVisibleChanged: if (!visible) sweep = false
}
