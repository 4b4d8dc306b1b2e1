// One card of the Glacierize tree: a mark for its state (a spinner while it
// is being archived), its name, its size once known and, for a unit being
// archived, a thin progress bar along the bottom edge.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Item {
    id: card
    required property var node
    readonly property string status: node.status
    readonly property color tint: node.tint === "aurora" ? Vesperin.aurora
                                : node.tint === "signal" ? Vesperin.signal : Vesperin.fgFaint
    readonly property bool archiving: status === "archiving"
    readonly property bool pending: status === "pending"

    width: 188
    height: 32
    opacity: pending ? 0.7 : 1

    SoftShadow {
        anchors.fill: parent
        visible: card.archiving
        radius: 7
        blur: 7
        offsetY: 0
        color: Vesperin.auroraGlow
    }
    Rectangle {
        anchors.fill: parent
        radius: 7
        color: card.archiving ? Vesperin.auroraSoft : Vesperin.onyx
        border.width: card.archiving ? 1.5 : 1
        border.color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, card.pending ? 0.25 : 0.6)
    }
    Row {
        x: 8
        width: parent.width - 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Item {
            width: 13
            height: 13
            anchors.verticalCenter: parent.verticalCenter
            BusyIndicator {
                objectName: "treeSpinner"
                visible: card.node.mark === "spinner"
                running: visible
                anchors.centerIn: parent
                implicitWidth: 18
                implicitHeight: 18
                scale: 0.7
            }
            Symbol {
                visible: card.node.mark !== "spinner"
                anchors.centerIn: parent
                name: card.node.mark === "spinner" ? "" : card.node.mark
                size: 9
                color: card.tint
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 13 - 6 - 2
            spacing: 1
            Text {
                objectName: "treeCardName"
                width: parent.width
                text: card.node.name
                elide: Text.ElideMiddle
                color: card.pending ? Vesperin.fgMuted : Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 11
                font.weight: Font.Medium
            }
            Text {
                objectName: "treeCardSize"
                visible: card.node.sizeText !== ""
                width: parent.width
                text: card.node.sizeText
                color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.85)
                font.family: Vesperin.mono
                font.pixelSize: 8
                font.weight: Font.DemiBold
            }
        }
    }
    // The fill shows at least 3 points, also before any progress.
    ProgressTrack {
        objectName: "treeCardProgress"
        visible: card.node.showBar
        x: 3
        y: parent.height - 1.5 - height
        width: parent.width - 6
        height: 3
        trackShown: false
        minimumFill: 3
        fillName: "treeCardBar"
        value: card.node.frac
        Accessible.name: "Archiving " + card.node.name
    }
}
