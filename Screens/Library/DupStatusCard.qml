// The status card at the top of each Duplicates mode: what the scan found or
// is doing on the left, its controls on the right.
import QtQuick
import Korvane.Shell

Rectangle {
    id: card
    default property alias details: leftColumn.data
    property alias controls: rightRow.data

    width: parent ? parent.width : 600
    height: Math.max(leftColumn.implicitHeight, rightRow.implicitHeight) + 36
    radius: 14
    color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.035)
    border.width: 1
    border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.25)

    Column {
        id: leftColumn
        x: 18
        width: card.width - 36 - rightRow.width - 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5
    }
    Row {
        id: rightRow
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
    }
}
