// The folder card of the last answer: a table of up to twelve rows with its
// title and scope, and "Showing 12 of N" when the table is longer. A click
// on a row that names a folder asks the assistant to explore it.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Rectangle {
    id: artifact
    required property AssistantState assistant
    // ChatPresentation's folder card: {id, title, scope, symbol, rows, countLine}.
    property var content: null
    readonly property var shown: content || ({ title: "", scope: null, symbol: "", rows: [], countLine: "" })

    implicitHeight: column.implicitHeight + 20
    radius: 9
    color: Vesperin.vesperin
    border.width: 1
    border.color: Vesperin.char

    Column {
        id: column
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 8

        RowLayout {
            width: parent.width
            spacing: 8
            Symbol {
                name: artifact.shown.symbol
                size: 13
            Layout.preferredWidth: 13
            Layout.preferredHeight: 13
                color: Vesperin.aurora
            }
            Text {
                objectName: "chatFolderCardTitle"
                text: artifact.shown.title
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 12
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                objectName: "chatFolderCardScope"
                visible: artifact.shown.scope !== null
                text: artifact.shown.scope || ""
                Layout.maximumWidth: 260
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideMiddle
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 8
                font.weight: Font.Medium
            }
        }

        Repeater {
            model: artifact.shown.rows
            Item {
                id: line
                required property var modelData
                objectName: "chatFolderRow:" + modelData.title
                width: column.width
                implicitHeight: lineRow.implicitHeight
                RowLayout {
                    id: lineRow
                    width: parent.width
                    spacing: 8
                    Text {
                        text: line.modelData.title
                        color: Vesperin.fg
                        font.family: Vesperin.sans
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Text {
                        text: line.modelData.detail
                        color: Vesperin.fgMuted
                        font.family: Vesperin.mono
                        font.pixelSize: 9
                        font.weight: Font.Medium
                    }
                }
                PressArea {
                    Accessible.name: line.modelData.title
                    enabled: !!line.modelData.path
                    anchors.fill: parent
                    cursorShape: line.modelData.path ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onActivated: {
                        if (line.modelData.path)
                            artifact.assistant.exploreFolder(line.modelData.path);
                    }
                }
            }
        }

        Text {
            objectName: "chatFolderCardCount"
            visible: artifact.shown.countLine !== ""
            text: artifact.shown.countLine
            color: Vesperin.fgFaint
            font.family: Vesperin.mono
            font.pixelSize: 8
            font.weight: Font.Medium
        }
    }
}
