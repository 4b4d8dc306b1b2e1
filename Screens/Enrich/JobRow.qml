// One job of the queue: what it makes searchable, its state and progress, and
// the buttons that reorder or remove it.
import QtQuick
import Korvane.Theme
import Korvane.Enrichment
import Korvane.Shell

Rectangle {
    id: row
    required property EnrichmentState enrichment
    required property string jobId
    required property string label
    required property string detail
    required property string statusText
    required property string tone
    required property bool running
    required property string countText
    required property real fraction
    required property bool showMove
    required property bool runNextEnabled
    required property bool moveUpEnabled
    required property bool moveDownEnabled
    required property bool showRemove

    objectName: "jobRow:" + label
    width: parent ? parent.width : 600
    implicitHeight: 36 + 22
    radius: 11
    color: Vesperin.onyx
    border.width: 1
    border.color: running ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.4) : Vesperin.char

    Rectangle {
        id: tile
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 30; height: 36; radius: 6
        color: Vesperin.vesperin
        border.width: 1; border.color: Vesperin.char
        Symbol {
            anchors.centerIn: parent
            name: "sparkles"
            size: 13
            color: row.running ? Vesperin.aurora : Vesperin.fgMuted
        }
    }
    Column {
        x: tile.x + tile.width + 13
        width: buttons.x - 13 - x
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5
        Item {
            width: parent.width
            height: Math.max(labelText.height, pill.height)
            Text {
                id: labelText
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - pill.width - countLabel.width - 24)
                text: row.label
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.Medium
                elide: Text.ElideRight
            }
            DotPill {
                id: pill
                objectName: "jobStatus"
                x: labelText.width + 8
                anchors.verticalCenter: parent.verticalCenter
                text: row.statusText
                tint: Vesperin.resolve(row.tone)
            }
            Text {
                id: countLabel
                objectName: "jobCount"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width * 0.45)
                horizontalAlignment: Text.AlignRight
                text: row.countText
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                elide: Text.ElideLeft
            }
        }
        ProgressTrack {
            visible: row.running
            width: parent.width; height: 4
            fillName: "jobBar"
            value: row.fraction
            Accessible.name: "Making " + row.label + " searchable"
        }
        Text {
            visible: !row.running
            width: parent.width
            text: row.detail
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
            elide: Text.ElideRight
        }
    }
    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        IconButton {
            objectName: "runNext"
            visible: row.showMove
            symbol: "arrow.up.to.line"; help: "Run next"
            enabledNow: row.runNextEnabled
            onClicked: row.enrichment.runJobNext(row.jobId)
        }
        IconButton {
            objectName: "moveUp"
            visible: row.showMove
            symbol: "chevron.up"; help: "Move up"
            enabledNow: row.moveUpEnabled
            onClicked: row.enrichment.moveJob(row.jobId, true)
        }
        IconButton {
            objectName: "moveDown"
            visible: row.showMove
            symbol: "chevron.down"; help: "Move down"
            enabledNow: row.moveDownEnabled
            onClicked: row.enrichment.moveJob(row.jobId, false)
        }
        IconButton {
            objectName: "removeJob"
            visible: row.showRemove
            symbol: "xmark"; help: "Remove"
            onClicked: row.enrichment.removeJob(row.jobId)
        }
    }
}
