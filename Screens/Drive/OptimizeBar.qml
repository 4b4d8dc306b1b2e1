// The progress bar of the Optimise cards' long runs: a 6-point track across
// the width offered, filled to `fraction` (0 to 1).
import QtQuick
import Korvane.Shell

Item {
    id: bar
    property real fraction: 0

    width: parent ? parent.width : 200
    height: 6

    Rectangle {
        anchors.fill: parent
        radius: 3
        color: Vesperin.char
    }
    Rectangle {
        objectName: "barFill"
        width: bar.width * Math.max(0, Math.min(1, bar.fraction))
        height: 6
        radius: 3
        color: Vesperin.aurora
        visible: width > 0
    }
}
