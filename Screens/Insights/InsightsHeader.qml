// The Insights header: the icon tile, the title and the scope line, then the
// briefing chip (while an engine is set up), the engine control (a badge for
// fewer than two usable engines, else the picker) and, with a conversation,
// the chip that clears it.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Item {
    id: header
    property InsightsState insights

    implicitHeight: Math.max(32, titles.implicitHeight) + 26

    Rectangle {
        id: iconTile
        x: 22
        anchors.verticalCenter: parent.verticalCenter
        width: 32; height: 32; radius: 8
        color: Vesperin.auroraSoft
        Symbol { anchors.centerIn: parent; name: "brain.head.profile"; size: 14; color: Vesperin.aurora }
    }
    Column {
        id: titles
        anchors.left: iconTile.right; anchors.leftMargin: 12
        anchors.right: controls.left; anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            text: "AI Insights"
            color: Vesperin.fg
            font.family: Vesperin.sans; font.pixelSize: 15; font.weight: Font.DemiBold
        }
        Text {
            objectName: "insightsScopeLine"
            width: parent.width
            text: header.insights.scopeLine
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium; font.letterSpacing: 0.5
            elide: Text.ElideRight
        }
    }
    Row {
        id: controls
        anchors.right: parent.right; anchors.rightMargin: 22
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        AbstractButton {
            id: summarize
            objectName: "insightsSummarize"
            Accessible.name: "Summarize scope"
            Accessible.description: summarize.ToolTip.text
            visible: header.insights.engineSetUp
            enabled: !header.insights.insightsThinking
            anchors.verticalCenter: parent.verticalCenter
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: "Map-reduce briefing across every file in scope — cached summaries in, one synthesis out"
            readonly property color ink: header.insights.insightsThinking ? Vesperin.fgFaint : Vesperin.aurora
            implicitWidth: sumRow.implicitWidth + 20
            implicitHeight: sumRow.implicitHeight + 12
            background: Rectangle {
                radius: height / 2
                color: Vesperin.auroraSoft
                opacity: header.insights.insightsThinking ? 0.3 : 1
                border.width: 1
                border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.35)
            }
            contentItem: Item {
                Row {
                    id: sumRow
                    anchors.centerIn: parent
                    spacing: 5
                    Symbol { name: "doc.text.magnifyingglass"; size: 10; color: summarize.ink; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: "Summarize scope"
                        color: summarize.ink
                        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            onClicked: header.insights.summarizeInsightsScope()
        }

        DotPill {
            objectName: "insightsEngineBadge"
            // The pill's own text is not in the tree; a listener hears the
            // badge as the eye reads it.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: !header.insights.showsEnginePicker
            anchors.verticalCenter: parent.verticalCenter
            text: header.insights.engineBadge.text || ""
            tint: Vesperin[header.insights.engineBadge.tint || "fgFaint"]
            filled: !!header.insights.engineBadge.filled
            dot: true
        }

        Rectangle {
            id: picker
            objectName: "insightsEnginePicker"
            visible: header.insights.showsEnginePicker
            anchors.verticalCenter: parent.verticalCenter
            width: chipRow.implicitWidth + 6
            height: chipRow.implicitHeight + 6
            radius: 9
            color: Vesperin.onyx
            border.width: 1
            border.color: Vesperin.char
            Row {
                id: chipRow
                x: 3; y: 3
                spacing: 4
                Repeater {
                    model: header.insights.engineChips
                    ChoiceButton {
                        id: engineChip
                        required property string key
                        required property string title
                        required property string symbol
                        required property string help
                        required property bool on
                        objectName: "engineChip:" + key
                        Accessible.name: engineChip.title
                        Accessible.description: engineChip.help
                        checked: engineChip.on
                        hoverEnabled: true
                        ToolTip.visible: hovered
                        ToolTip.text: help
                        implicitWidth: chipLabel.implicitWidth + 20
                        implicitHeight: chipLabel.implicitHeight + 12
                        background: Rectangle {
                            radius: 7
                            color: engineChip.on ? Vesperin.vesperin : "transparent"
                            border.width: 1
                            border.color: engineChip.on ? Vesperin.charBright : "transparent"
                        }
                        contentItem: Item {
                            Row {
                                id: chipLabel
                                anchors.centerIn: parent
                                spacing: 5
                                Symbol { name: engineChip.symbol; size: 10; color: engineChip.on ? Vesperin.aurora : Vesperin.fgFaint; anchors.verticalCenter: parent.verticalCenter }
                                Text {
                                    width: Math.min(implicitWidth, 140)
                                    text: engineChip.title
                                    color: engineChip.on ? Vesperin.fg : Vesperin.fgMuted
                                    font.family: Vesperin.sans; font.pixelSize: 11; font.weight: Font.Medium
                                    elide: Text.ElideMiddle
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                        }
                        onClicked: header.insights.setInsightsEngine(engineChip.key)
                    }
                }
            }
        }

        AbstractButton {
            id: clearChip
            objectName: "insightsClear"
            Accessible.name: "Clear"
            Accessible.description: ToolTip.text
            visible: header.insights.insightsMessages.count > 0
            anchors.verticalCenter: parent.verticalCenter
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: "Start a fresh conversation"
            implicitWidth: clearRow.implicitWidth + 20
            implicitHeight: clearRow.implicitHeight + 12
            background: Rectangle { radius: height / 2; color: "transparent"; border.width: 1; border.color: Vesperin.char }
            contentItem: Item {
                Row {
                    id: clearRow
                    anchors.centerIn: parent
                    spacing: 5
                    Symbol { name: "eraser"; size: 10; color: Vesperin.fgMuted; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: "Clear"
                        color: Vesperin.fgMuted
                        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            onClicked: header.insights.clearInsights()
        }
    }
}
