// The rounded frame the studio toolbar puts around a group of its controls
// (the version steps, the view switch, the navigator toggle).
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: cluster
    default property alias content: row.data
    property alias spacing: row.spacing
    property color fill: Vesperin.onyx

    implicitWidth: row.implicitWidth + 6
    implicitHeight: row.implicitHeight + 6
    radius: 8
    color: fill
    border.width: 1
    border.color: Vesperin.char
    Row {
        id: row
        anchors.centerIn: parent
    }
}
