// The conversation: questions on the right, answers on the left with the
// steps they took above them and their files as tiles below, then, while an
// answer is being written, its steps so far and the working line. A new
// message scrolls into view; nothing else moves the list.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Files
import Korvane.Shell

ListView {
    id: transcript
    objectName: "insightsTranscript"
    property var app: AppState
    property var insights

    readonly property real columnWidth: Math.min(860, width - 44)
    clip: true
    spacing: 14
    topMargin: 18; bottomMargin: 18
    model: insights.insightsMessages
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    property int shownCount: count
    onCountChanged: {
        if (count > 0 && count !== shownCount)
            Qt.callLater(() => transcript.positionViewAtEnd());
        shownCount = count;
    }

    component ActivityLine: Row {
        id: line
        property string text
        spacing: 6
        Symbol { name: "gearshape.arrow.trianglehead.2.clockwise.rotate.90"; size: 8; color: Vesperin.fgFaint; anchors.verticalCenter: parent.verticalCenter }
        Text {
            width: Math.min(implicitWidth, transcript.columnWidth - 14)
            text: line.text
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 9.5; font.weight: Font.Medium
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    delegate: Item {
        id: message
        required property string role
        required property string text
        required property var files
        required property var activity
        required property int index
        readonly property bool mine: role === "user"
        objectName: "insightsMessage:" + index
        width: transcript.width
        height: bubbleColumn.implicitHeight

        Column {
            id: bubbleColumn
            readonly property real left: (transcript.width - transcript.columnWidth) / 2
            readonly property real maxWidth: Math.min(620, transcript.columnWidth - 80)
            width: Math.max(bubble.width, grid.visible ? grid.width : 0, steps.visible ? steps.width : 0)
            x: message.mine ? left + transcript.columnWidth - width : left
            spacing: 8

            Column {
                id: steps
                visible: !message.mine && message.activity.length > 0
                spacing: 4
                Repeater {
                    model: message.mine ? [] : message.activity
                    ActivityLine { required property string modelData; text: modelData }
                }
            }
            Rectangle {
                id: bubble
                anchors.right: message.mine ? parent.right : undefined
                width: Math.min(bubbleColumn.maxWidth, bubbleText.implicitWidth + 24)
                height: bubbleText.implicitHeight + 18
                radius: 10
                color: message.mine ? Vesperin.aurora : Vesperin.onyx
                border.width: 1
                border.color: message.mine ? "transparent" : Vesperin.char
                TextEdit {
                    id: bubbleText
                    objectName: "insightsBubbleText"
                    x: 12; y: 9
                    width: bubble.width - 24
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    text: message.text === "" ? "…" : message.text
                    color: message.mine ? Vesperin.vesperin : Vesperin.fg
                    selectionColor: Vesperin.auroraSoft
                    font.family: Vesperin.sans; font.pixelSize: 13
                    wrapMode: TextEdit.Wrap
                }
            }
            Column {
                id: grid
                objectName: "insightsFileGrid"
                visible: message.files.length > 0
                anchors.right: message.mine ? parent.right : undefined
                width: Math.min(560, bubbleColumn.maxWidth)
                spacing: 6
                Flow {
                    width: parent.width
                    spacing: 10
                    Repeater {
                        model: message.files.slice(0, 24)
                        Column {
                            id: cell
                            required property var modelData
                            width: 80
                            spacing: 3
                            InsightsPhotoTile { file: cell.modelData; anchors.horizontalCenter: parent.horizontalCenter }
                            Text {
                                width: 78
                                anchors.horizontalCenter: parent.horizontalCenter
                                horizontalAlignment: Text.AlignHCenter
                                text: cell.modelData.name || ""
                                color: Vesperin.fgFaint
                                font.family: Vesperin.mono; font.pixelSize: 8; font.weight: Font.Medium
                                elide: Text.ElideMiddle
                            }
                            MouseArea {
                                anchors.fill: parent
                                acceptedButtons: Qt.LeftButton | Qt.RightButton
                                hoverEnabled: true
                                ToolTip.visible: containsMouse
                                ToolTip.text: cell.modelData.name || ""
                                ToolTip.delay: 600
                                onClicked: mouse => {
                                    if (mouse.button === Qt.RightButton)
                                        fileMenu.openFor(cell.modelData, cell, mouse.x, mouse.y);
                                    else
                                        transcript.app.open(cell.modelData);
                                }
                            }
                        }
                    }
                }
                Text {
                    visible: message.files.length > 24
                    text: "+" + (message.files.length - 24) + " more"
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                }
            }
        }
    }

    footer: Item {
        width: transcript.width
        height: working.visible ? working.implicitHeight + 14 : 0
        Column {
            id: working
            objectName: "insightsWorking"
            visible: transcript.insights.insightsThinking
            x: (transcript.width - transcript.columnWidth) / 2
            y: 14
            width: transcript.columnWidth
            spacing: 6
            Repeater {
                model: transcript.insights.insightsActivity
                ActivityLine { required property string modelData; text: modelData }
            }
            Row {
                spacing: 6
                GlowDot { color: Vesperin.aurora; diameter: 5; pulsing: true; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "insightsWorkingText"
                    text: transcript.insights.workingText
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans; font.pixelSize: 12
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    FileActionsMenu { id: fileMenu }
}
