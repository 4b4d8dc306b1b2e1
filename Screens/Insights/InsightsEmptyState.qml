// The welcome of an empty conversation: where answers come from and four
// example questions, each sent as it stands.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Item {
    id: empty
    objectName: "insightsEmptyState"
    property InsightsState insights

    Column {
        anchors.centerIn: parent
        width: Math.min(440, parent.width - 44)
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56; height: 56; radius: 14
            color: Vesperin.auroraSoft
            Symbol { anchors.centerIn: parent; name: "brain.head.profile"; size: 22; color: Vesperin.aurora }
        }
        Item { width: 1; height: 16 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Ask anything across your library"
            color: Vesperin.fg
            font.family: Vesperin.sans; font.pixelSize: 18; font.weight: Font.DemiBold
        }
        Item { width: 1; height: 6 }
        Text {
            objectName: "insightsEmptySubtitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: empty.insights.emptySubtitle
            color: Vesperin.fgMuted
            font.family: Vesperin.sans; font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 22 }
        Column {
            width: parent.width
            spacing: 8
            Repeater {
                model: ["What's the largest file on my disk?", "How many PDFs do I have?",
                        "Summarize what my most recent documents are about", "Show me my photos from last summer"]
                AbstractButton {
                    id: example
                    required property string modelData
                    required property int index
                    objectName: "insightsExample:" + index
                    Accessible.name: example.modelData
                    width: parent.width
                    implicitHeight: exampleRow.implicitHeight + 20
                    hoverEnabled: true
                    background: Rectangle {
                        radius: 10
                        color: example.hovered ? Vesperin.auroraSoft : Vesperin.onyx
                        border.width: 1
                        border.color: Vesperin.char
                    }
                    contentItem: Item {
                        Row {
                            id: exampleRow
                            x: 14
                            width: parent.width - 28
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Symbol { name: "arrow.turn.down.right"; size: 10; color: Vesperin.aurora; anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                width: parent.width - 18
                                text: example.modelData
                                color: Vesperin.fg
                                font.family: Vesperin.sans; font.pixelSize: 13
                                elide: Text.ElideRight
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                    onClicked: empty.insights.sendInsights(example.modelData)
                }
            }
        }
    }
}
