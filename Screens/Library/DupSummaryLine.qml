// "N duplicate sets  ·  X reclaimable": the bold count and the space beside it.
import QtQuick
import Korvane.Shell

Row {
    id: line
    property string title
    property string detail
    spacing: 0
    Text {
        id: count
        objectName: "dupSummaryTitle"
        text: line.title
        color: Vesperin.fg
        font.family: Vesperin.sans
        font.pixelSize: 18
        font.weight: Font.Bold
    }
    Text {
        objectName: "dupSummaryDetail"
        anchors.baseline: count.baseline
        text: line.detail
        color: Vesperin.aurora
        font.family: Vesperin.sans
        font.pixelSize: 14
    }
}
