// The question field, the send button and, for an engine that sends text
// away from this computer, a notice of where it goes.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Item {
    id: bar
    objectName: "insightsInputBar"
    property InsightsState insights
    // The question being typed; kept by the screen.
    property alias draft: field.text
    property alias field: field
    readonly property bool sendDisabled: {
        bar.insights.insightsThinking;
        bar.insights.engineSetUp;
        return !bar.insights.canSend(field.text);
    }

    implicitHeight: column.implicitHeight + 24

    // Sends the typed question as typed, then empties the field.
    function send() {
        if (bar.sendDisabled)
            return;
        const text = field.text;
        field.text = "";
        bar.insights.sendInsights(text);
    }

    Column {
        id: column
        width: Math.min(860, parent.width - 44)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        spacing: 6
        Row {
            width: parent.width
            spacing: 10
            TextField {
                id: field
                objectName: "insightsQuestion"
                Accessible.name: "Question"
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                enabled: bar.insights.engineSetUp
                placeholderText: bar.insights.questionPlaceholder
                placeholderTextColor: Vesperin.fgFaint
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 14
                background: Item {}
                padding: 0
                selectByMouse: true
                onAccepted: bar.send()
            }
            AbstractButton {
                objectName: "insightsSend"
                Accessible.name: "Send"
                width: 22; height: 22
                anchors.verticalCenter: parent.verticalCenter
                enabled: !bar.sendDisabled
                background: Item {}
                contentItem: Symbol { name: "arrow.up.circle.fill"; size: 22; color: bar.sendDisabled ? Vesperin.fgFaint : Vesperin.aurora }
                onClicked: bar.send()
            }
        }
        Row {
            objectName: "insightsEngineNotice"
            visible: bar.insights.engineNotice !== ""
            width: parent.width
            spacing: 5
            Symbol { name: "info.circle"; size: 8; color: Vesperin.fgFaint; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "insightsEngineNoticeText"
                width: parent.width - 13
                text: bar.insights.engineNotice
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                wrapMode: Text.Wrap
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
