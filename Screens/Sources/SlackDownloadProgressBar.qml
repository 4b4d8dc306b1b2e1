// The thin bar under a syncing Slack workspace: files done of the run's
// files, over a track in the full width offered.
import QtQuick
import Korvane.Shell

Item {
    id: bar
    objectName: "slackProgressBar"
    // 0…1, already clamped by the row.
    property real fraction: 0

    implicitHeight: 3
    height: 3

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Vesperin.char
    }
    Rectangle {
        objectName: "slackProgressFill"
        width: bar.width * Math.max(0, Math.min(1, bar.fraction))
        height: parent.height
        radius: height / 2
        color: Vesperin.aurora
        visible: width > 0
    }
}
