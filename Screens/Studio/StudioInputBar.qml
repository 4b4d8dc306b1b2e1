// The message field with the send button (the stop button while a turn
// runs), and the row of chips of the engines that can write now. Return
// sends the typed text as typed; while sending is not possible the text
// stays in the field.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Item {
    id: bar
    objectName: "studioInputBar"
    required property StudioState studio
    required property StudioSidebarModel side
    property alias draft: field.text
    // The field, for the keys to be put on.
    readonly property Item request: field
    readonly property bool sendDisabled: {
        bar.studio.thinking;
        bar.side.anyEngine;
        return bar.side.sendDisabled(field.text);
    }

    implicitHeight: column.implicitHeight + 20

    function send() {
        const text = field.text;
        if (bar.sendDisabled)
            return;
        field.text = "";
        if (!bar.side.send(text))
            field.text = text;
    }

    Column {
        id: column
        x: 12; y: 10
        width: parent.width - 24
        spacing: 8

        Row {
            width: parent.width
            spacing: 8
            TextField {
                id: field
                objectName: "studioDraft"
                Accessible.name: "Request"
                width: parent.width - 28
                anchors.verticalCenter: parent.verticalCenter
                enabled: bar.side.anyEngine
                placeholderText: bar.side.placeholder
                placeholderTextColor: Vesperin.fgFaint
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 13
                background: Item {}
                padding: 0
                selectByMouse: true
                onAccepted: bar.send()
                onActiveFocusChanged: if (activeFocus) bar.side.refreshEngines()
            }
            AbstractButton {
                objectName: "studioStop"
                Accessible.name: "Stop generating"
                visible: bar.studio.thinking
                width: 20; height: 20
                anchors.verticalCenter: parent.verticalCenter
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: "Stop generating"
                background: Item {}
                contentItem: Symbol { name: "stop.circle.fill"; size: 20; color: Vesperin.signal }
                onClicked: bar.side.stop()
            }
            AbstractButton {
                objectName: "studioSend"
                Accessible.name: "Send"
                visible: !bar.studio.thinking
                width: 20; height: 20
                anchors.verticalCenter: parent.verticalCenter
                enabled: !bar.sendDisabled
                background: Item {}
                contentItem: Symbol { name: "arrow.up.circle.fill"; size: 20; color: bar.sendDisabled ? Vesperin.fgFaint : Vesperin.aurora }
                onClicked: bar.send()
            }
        }
        // Nothing can write: the field is off, and this says what to set up.
        Text {
            objectName: "studioNoEngine"
            visible: !bar.side.anyEngine
            width: parent.width
            text: bar.side.noEngineHint
            color: Vesperin.fgMuted
            font.family: Vesperin.sans; font.pixelSize: 11
            wrapMode: Text.Wrap
        }
        Flow {
            objectName: "studioEngineRow"
            width: parent.width
            spacing: 4
            Repeater {
                model: bar.side.engineChips
                StudioEngineChip {
                    side: bar.side
                }
            }
        }
    }
}
