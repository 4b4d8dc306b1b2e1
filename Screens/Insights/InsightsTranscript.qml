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
import Korvane.Assistant

Flickable {
    id: transcript
    readonly property FileActions fileActions: AppState.fileActions
    objectName: "insightsTranscript"
    property InsightsState insights

    readonly property real columnWidth: Math.min(860, width - 44)
    readonly property int count: insights.insightsMessages.count
    clip: true
    contentWidth: width
    contentHeight: rows.implicitHeight + 36
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    // A new message scrolls the end into view; nothing else moves the list.
    property int shownCount: count
    onCountChanged: {
        if (count > 0 && count !== shownCount)
            Qt.callLater(() => transcript.contentY = Math.max(0, transcript.contentHeight - transcript.height));
        shownCount = count;
    }

    component ActivityLine: Row {
        id: line
        property string text
        property real maxWidth: 600
        spacing: 6
        Symbol { name: "gearshape.arrow.trianglehead.2.clockwise.rotate.90"; size: 8; color: Vesperin.fgFaint; anchors.verticalCenter: parent.verticalCenter }
        Text {
            width: Math.min(implicitWidth, line.maxWidth - 14)
            text: line.text
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Column {
        id: rows
        y: 18
        width: transcript.width
        spacing: 14
        Repeater {
            model: transcript.insights.insightsMessages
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
                    readonly property real leftEdge: (transcript.width - transcript.columnWidth) / 2
                    readonly property real maxWidth: Math.min(620, transcript.columnWidth - 80)
                    width: Math.max(bubble.width, grid.visible ? grid.width : 0, steps.visible ? steps.width : 0)
                    x: message.mine ? leftEdge + transcript.columnWidth - width : leftEdge
                    spacing: 8

                    Column {
                        id: steps
                        visible: !message.mine && message.activity.length > 0
                        spacing: 4
                        Repeater {
                            model: message.mine ? [] : message.activity
                            ActivityLine { required property string modelData; text: modelData; maxWidth: bubbleColumn.maxWidth }
                        }
                    }
                    Text {
                        id: measure
                        visible: false
                        text: bubbleText.text
                        font: bubbleText.font
                    }
                    Rectangle {
                        id: bubble
                        anchors.right: message.mine ? parent.right : undefined
                        width: Math.min(bubbleColumn.maxWidth, Math.ceil(measure.implicitWidth) + 26)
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
                        Grid {
                            id: tiles
                            // Columns 80 to 92 wide, 8 apart; rows 10 apart.
                            readonly property real cellWidth: (width - columnSpacing * (columns - 1)) / columns
                            width: parent.width
                            columns: Math.max(1, Math.floor((width + columnSpacing) / (80 + columnSpacing)))
                            columnSpacing: 8
                            rowSpacing: 10
                            Repeater {
                                model: message.files.slice(0, 24)
                                Item {
                                    id: cell
                                    required property var modelData
                                    width: tiles.cellWidth
                                    height: cellColumn.implicitHeight
                                    Column {
                                        id: cellColumn
                                        width: parent.width
                                        spacing: 3
                                        FileTile {
                                            anchors.horizontalCenter: parent.horizontalCenter
                                            fill: Vesperin.onyx
                                            path: cell.modelData.path || ""
                                            ext: cell.modelData.ext || ""
                                            modified: cell.modelData.modified || 0
                                            fileSize: cell.modelData.size || 0
                                            isDir: !!cell.modelData.isDir
                                            isPicture: !!cell.modelData.isPicture
                                        }
                                        Text {
                                            width: 78
                                            anchors.horizontalCenter: parent.horizontalCenter
                                            horizontalAlignment: Text.AlignHCenter
                                            text: cell.modelData.name || ""
                                            color: Vesperin.fgFaint
                                            font.family: Vesperin.mono; font.pixelSize: 8; font.weight: Font.Medium
                                            elide: Text.ElideMiddle
                                        }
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
                                                transcript.fileActions.open(cell.modelData.row);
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
        }
        Item {
            width: transcript.width
            height: working.implicitHeight
            visible: transcript.insights.insightsThinking
            Column {
                id: working
                objectName: "insightsWorking"
                x: (transcript.width - transcript.columnWidth) / 2
                width: transcript.columnWidth
                spacing: 6
                Repeater {
                    model: transcript.insights.insightsActivity
                    ActivityLine { required property string modelData; text: modelData; maxWidth: transcript.columnWidth }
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
    }

    FileActionsMenu { id: fileMenu }
}
