// How to use Korvane from an assistant: a header that opens the card, then
// what to do, three prompts to copy and a footnote.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: card
    objectName: "usageCard"
    property bool open: false
    readonly property var prompts: ["Use Korvane to find my Harbourline bid PDFs",
        "Read “<file name>” via Korvane and summarise it",
        "Search my shared files for catchment analysis"]

    implicitHeight: body.implicitHeight + 32
    radius: 13
    color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.04)
    border.width: 1
    border.color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.25)

    Column {
        id: body
        x: 16; y: 16
        width: parent.width - 32
        spacing: 10

        AbstractButton {
            objectName: "usageHeader"
            Accessible.name: headTitle.text
            width: parent.width
            height: Math.max(headTitle.implicitHeight, 16)
            contentItem: Item {
                Symbol { id: headIcon; anchors.verticalCenter: parent.verticalCenter; name: "text.bubble.fill"; size: 14; color: Vesperin.sky }
                Text {
                    id: headTitle
                    anchors.left: headIcon.right; anchors.leftMargin: 9
                    anchors.right: chevron.left; anchors.rightMargin: 9
                    anchors.verticalCenter: parent.verticalCenter
                    text: "How to use Korvane in your assistant"
                    elide: Text.ElideRight
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.DemiBold
                }
                Symbol {
                    id: chevron
                    objectName: "usageChevron"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: card.open ? "chevron.up" : "chevron.down"
                    size: 10; weight: 2; color: Vesperin.fgMuted
                }
            }
            background: Item {}
            onClicked: card.open = !card.open
        }

        Column {
            objectName: "usageBody"
            visible: card.open
            width: parent.width
            spacing: 10
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                text: "Connect an app below and restart it — Korvane's tools then load automatically (no command to type). After that, just ask in plain language. Try:"
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 12
            }
            Repeater {
                model: card.prompts
                ExamplePrompt {
                    required property string modelData
                    width: body.width
                    text: modelData
                }
            }
            Item {
                width: parent.width
                height: note.implicitHeight + 2
                Symbol { id: info; y: 2 + 2; name: "info.circle"; size: 11; color: Vesperin.fgFaint }
                Text {
                    id: note
                    y: 2
                    anchors.left: info.right; anchors.leftMargin: 7
                    anchors.right: parent.right
                    wrapMode: Text.WordWrap
                    text: "If it says it has no such tool, make sure the app is connected below and was restarted. Korvane only ever returns what you've shared on this screen — read-only."
                    color: Vesperin.fgFaint
                    font.family: Vesperin.sans; font.pixelSize: 11
                }
            }
        }
    }
}
