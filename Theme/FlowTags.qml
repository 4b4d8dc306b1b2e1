// Read-only tags in fixed rows of three capsules, whatever their length: the
// analysis tags and entities of a file. Given a width, a row stays inside it:
// a tag too long for its share is shortened with an ellipsis.
//
// In a layout, give it the width to keep to (`keepWithin`): the width a
// layout leaves it follows the tags' own, so tags shortened to that width
// would narrow it again, and again, without end.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Shell

Column {
    id: flow
    objectName: "flowTags"
    property var tags: []
    readonly property int perRow: 3
    // The width a row keeps to: its own unless the caller names another.
    property real keepWithin: width
    // A capsule's widest, when the tags have a width to keep to.
    readonly property real widest: keepWithin > 0 ? (keepWithin - (perRow - 1) * spacing) / perRow
                                                  : Number.POSITIVE_INFINITY

    spacing: 5
    visible: tags.length > 0

    Repeater {
        model: ShellKit.chunked(flow.tags, flow.perRow)
        Row {
            id: tagRow
            required property var modelData
            spacing: 5
            Repeater {
                model: tagRow.modelData
                Rectangle {
                    id: chip
                    required property string modelData
                    objectName: "tag:" + modelData
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    implicitWidth: Math.min(label.implicitWidth + 14, flow.widest)
                    implicitHeight: label.implicitHeight + 6
                    radius: height / 2
                    color: "transparent"
                    border.width: 1
                    border.color: Vesperin.char
                    Text {
                        id: label
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, chip.width - 14)
                        elide: Text.ElideRight
                        text: chip.modelData
                        color: Vesperin.sky
                        font.family: Vesperin.mono
                        font.pixelSize: 9
                        font.weight: Font.Medium
                    }
                }
            }
        }
    }
}
