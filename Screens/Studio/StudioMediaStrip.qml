// The document's images in a row of chips (pictures the user added and the
// charts and maps the model rendered), with a hint on placing them.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Item {
    id: strip
    objectName: "studioMediaStrip"
    required property StudioState studio
    required property StudioSidebarModel side

    implicitHeight: column.implicitHeight + 16

    Column {
        id: column
        x: 12; y: 8
        width: parent.width - 24
        spacing: 5
        StudioMiniHeader { title: "Images for this document" }
        Flickable {
            id: mediaScroll
            FocusReveal { flickable: mediaScroll }
            width: parent.width
            height: chips.implicitHeight
            contentWidth: chips.implicitWidth
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: chips
                spacing: 6
                Repeater {
                    model: strip.studio.media
                    StudioMediaChip {
                        required property string modelData
                        studio: strip.studio
                        side: strip.side
                        path: modelData
                    }
                }
            }
        }
        Text {
            objectName: "studioMediaHint"
            width: parent.width
            text: strip.side.mediaHint
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 8; font.weight: Font.Medium
            wrapMode: Text.Wrap
        }
    }
}
