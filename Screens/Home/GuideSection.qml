// One topic of the user guide: a header that opens and closes it, and, open,
// what the feature does, how it works, its tips and a link to its screen.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: section
    property var topic: ({})
    property bool open: false
    readonly property color accent: Vesperin[topic.tint] || Vesperin.aurora
    signal toggled()
    signal openScreen(string screen)

    width: parent ? parent.width : 600
    height: body.height + 32
    radius: 12
    color: Vesperin.onyx
    border.width: 1
    border.color: Vesperin.char

    component Labeled: Column {
        id: labeled
        property string label
        property string body
        width: parent ? parent.width : 400
        spacing: 6
        Text {
            text: labeled.label
            color: Vesperin.fgFaint
            font.family: Vesperin.mono
            font.pixelSize: 9
            font.weight: Font.Medium
            font.letterSpacing: 1
        }
        Text {
            width: parent.width
            text: labeled.body
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 13
            lineHeightMode: Text.FixedHeight
            lineHeight: 19
            wrapMode: Text.WordWrap
        }
    }

    Column {
        id: body
        x: 16
        y: 16
        width: section.width - 32

        Item {
            id: header
            objectName: "guideHeader:" + section.topic.title
            width: parent.width
            height: Math.max(38, texts.height)
            IconTile {
                id: tile
                anchors.verticalCenter: parent.verticalCenter
                side: 38
                radius: 9
                symbolSize: 15
                icon: section.topic.icon || ""
                tint: section.accent
                fillOpacity: 0.1
                lineOpacity: 0.25
            }
            Column {
                id: texts
                anchors.left: tile.right
                anchors.leftMargin: 13
                anchors.right: chevron.left
                anchors.rightMargin: 13
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    text: section.topic.title || ""
                    color: Vesperin.fg
                    font.family: Vesperin.sans
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                Text {
                    width: parent.width
                    text: section.topic.blurb || ""
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans
                    font.pixelSize: 12
                    wrapMode: section.open ? Text.WordWrap : Text.NoWrap
                    elide: section.open ? Text.ElideNone : Text.ElideRight
                }
            }
            Symbol {
                id: chevron
                objectName: "guideChevron:" + section.topic.title
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: section.open ? "chevron.down" : "chevron.right"
                size: 11
                weight: 1.6
                color: Vesperin.fgMuted
            }
            PressArea {
                Accessible.name: section.topic.title || ""
                // Heard as open (ticked) or closed, as the chevron shows it.
                Accessible.checkable: true
                Accessible.checked: section.open
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onActivated: section.toggled()
            }
        }

        Column {
            objectName: "guideBody:" + section.topic.title
            visible: section.open
            width: parent.width
            spacing: 12
            Item { width: 1; height: 2 }
            Hairline { width: parent.width }
            Item { width: 1; height: 2 }
            Labeled { label: "WHAT IT DOES"; body: section.topic.what || "" }
            Labeled { label: "HOW IT WORKS"; body: section.topic.how || "" }
            Column {
                width: parent.width
                spacing: 7
                Repeater {
                    model: section.topic.tips || []
                    delegate: TipRow {
                        required property string modelData
                        text: modelData
                        tint: section.accent
                    }
                }
            }
            LinkButton {
                objectName: "guideOpen:" + section.topic.title
                visible: !!section.topic.screen
                text: "Open " + (section.topic.title || "")
                tint: section.accent
                onClicked: section.openScreen(section.topic.screen)
            }
        }
    }
}
