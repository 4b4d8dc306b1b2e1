// The user's own tags in fixed rows of two chips, each with a small remove
// mark. The chips only report the press; the caller removes the tag and hands
// over the new list.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Shell

Column {
    id: flow
    objectName: "flowChips"
    property var tags: []
    readonly property int perRow: 2
    signal remove(string tag)

    spacing: 5
    visible: tags.length > 0

    Repeater {
        model: ShellKit.chunked(flow.tags, flow.perRow)
        Row {
            id: chipRow
            required property var modelData
            spacing: 5
            Repeater {
                model: chipRow.modelData
                Rectangle {
                    id: chip
                    required property string modelData
                    objectName: "chip:" + modelData
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    implicitWidth: Math.min(inner.implicitWidth + 16, flow.width > 0 ? flow.width : inner.implicitWidth + 16)
                    implicitHeight: inner.implicitHeight + 8
                    radius: height / 2
                    color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.08)
                    border.width: 1
                    border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.3)
                    Row {
                        id: inner
                        anchors.centerIn: parent
                        spacing: 5
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            // Measured against the row, not the chip, whose width follows this one.
                            width: Math.min(implicitWidth, flow.width > 0 ? flow.width - removeMark.width - 21 : implicitWidth)
                            text: chip.modelData
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Vesperin.aurora
                            font.family: Vesperin.mono
                            font.pixelSize: 9
                            font.weight: Font.Medium
                        }
                        Pressable {
                            id: removeMark
                            objectName: "remove:" + chip.modelData
                            anchors.verticalCenter: parent.verticalCenter
                            implicitWidth: mark.implicitWidth
                            implicitHeight: mark.implicitHeight
                            ringRadius: 3
                            Accessible.name: "Remove " + chip.modelData
                            onActivated: flow.remove(chip.modelData)
                            Symbol {
                                id: mark
                                anchors.centerIn: parent
                                name: "xmark"
                                size: 7
                                weight: 2
                                color: Vesperin.fgMuted
                            }
                            TapHandler { onTapped: flow.remove(chip.modelData) }
                        }
                    }
                }
            }
        }
    }
}
