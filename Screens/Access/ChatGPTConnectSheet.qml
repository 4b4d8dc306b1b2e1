// Connecting ChatGPT to the loopback bridge: whether the bridge runs (with a
// button that starts it), the steps in ChatGPT's settings, the three values
// to paste with a copy button each (the token shown masked, copied in full),
// the tunnel caveat, and a footer that opens ChatGPT or closes the sheet.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: sheet
    readonly property BridgeState bridge: AppState.bridge
    objectName: "chatGPTSheet"
    readonly property AccessState access: AppState.access
    // The copy key of the value copied last, while its confirmation shows.
    property string copied: ""
    readonly property bool running: sheet.bridge.httpRunning
    readonly property string url: sheet.bridge.httpURL !== "" ? sheet.bridge.httpURL : sheet.bridge.chatGPTURL()
    readonly property string authorization: "Bearer " + sheet.bridge.httpToken

    implicitWidth: 560
    implicitHeight: 660
    width: 560
    height: 660
    color: Vesperin.onyx
    radius: 12
    clip: true

    function copy(text, key) {
        AppState.bridge.copyText(text);
        copied = key;
        resetLater.createObject(sheet, {host: sheet, key: key});
    }

    Component {
        id: resetLater
        Timer {
            property var host
            property string key
            interval: 1800
            running: true
            onTriggered: {
                if (host.copied === key)
                    host.copied = "";
                destroy();
            }
        }
    }

    component SectionLabel: Text {
        color: Vesperin.fgFaint
        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium; font.letterSpacing: 1.4
    }

    component CopyButton: AbstractButton {
        id: copyButton
        property var host
        property string value
        property string key
        objectName: "copy:" + key
        Accessible.name: "Copy " + key
        width: 32; height: 32
        hoverEnabled: true
        ToolTip.visible: hovered
        ToolTip.text: "Copy " + key
        contentItem: Item {
            Symbol { anchors.centerIn: parent; name: "doc.on.doc"; size: 11; color: Vesperin.aurora }
        }
        background: Rectangle {
            radius: 7
            color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.08)
            border.width: 1
            border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.35)
        }
        onClicked: host.copy(value, key)
    }

    component CopyField: Column {
        id: field
        property var host
        property string label
        property string value
        property bool secret: false
        readonly property string key: label.toLowerCase()
        spacing: 4
        Text {
            text: field.label.toUpperCase()
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium; font.letterSpacing: 0.6
        }
        Row {
            width: parent.width
            spacing: 8
            Rectangle {
                width: parent.width - 8 - 32
                height: 32
                radius: 7
                color: Vesperin.vesperin
                border.width: 1
                border.color: Vesperin.char
                TextEdit {
                    id: valueEdit
                    objectName: "fieldValue:" + field.key
                    x: 10
                    width: parent.width - 20
                    anchors.verticalCenter: parent.verticalCenter
                    readOnly: true
                    selectByMouse: true
                    // One line, the middle elided when it does not fit.
                    readonly property string shown: field.secret ? AppState.access.maskedSecret(field.value) : field.value
                    text: metrics.elidedText
                    color: Vesperin.fg
                    font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                    TextMetrics {
                        id: metrics
                        font: valueEdit.font
                        text: valueEdit.shown
                        elide: Text.ElideMiddle
                        elideWidth: valueEdit.width
                    }
                }
            }
            CopyButton { host: field.host; value: field.value; key: field.key }
        }
    }

    component Step: Row {
        id: step
        property int number
        property string text
        spacing: 10
        Rectangle {
            width: 20; height: 20; radius: 10
            color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.10)
            border.width: 1
            border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.40)
            Text {
                anchors.centerIn: parent
                text: step.number
                color: Vesperin.aurora
                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.DemiBold
            }
        }
        Text {
            width: step.width - 30
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
            lineHeightMode: Text.FixedHeight
            lineHeight: 17
            text: step.text.replace(/\*\*(.+?)\*\*/g, "<b>$1</b>")
            color: Vesperin.fgMuted
            font.family: Vesperin.sans; font.pixelSize: 12
        }
    }

    Column {
        anchors.fill: parent

        // Header
        Item {
            width: parent.width
            height: Math.max(titles.implicitHeight, 26) + 28
            Symbol {
                id: headIcon
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                name: "bubble.left.and.bubble.right.fill"; size: 14; color: Vesperin.aurora
            }
            Column {
                id: titles
                anchors.left: headIcon.right; anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    text: "Connect ChatGPT"
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 17; font.weight: Font.Bold
                }
                Text {
                    text: "Settings → Connectors → Developer mode"
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                }
            }
            AbstractButton {
                objectName: "sheetClose"
                Accessible.name: "Close"
                anchors.right: parent.right; anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 26; height: 26
                contentItem: Item {
                    Symbol { anchors.centerIn: parent; name: "xmark"; size: 11; weight: 2; color: Vesperin.fgMuted }
                }
                background: Rectangle { radius: 6; color: Vesperin.vesperin; border.width: 1; border.color: Vesperin.char }
                onClicked: sheet.bridge.chatGPTGuideOpen = false
            }
        }
        Hairline { width: parent.width }

        Flickable {
            id: body
            FocusReveal { flickable: body }
            width: parent.width
            height: parent.height - y - footer.height - 1
            contentHeight: stack.implicitHeight + 44
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

            Column {
                id: stack
                x: 22; y: 22
                width: body.width - 44
                spacing: 18

                // Bridge status
                Rectangle {
                    id: status
                    objectName: "bridgeStatus"
                    readonly property color stateColor: sheet.running ? Vesperin.aurora : Vesperin.signal
                    width: parent.width
                    height: Math.max(statusTexts.implicitHeight, start.visible ? start.height : 0) + 24
                    radius: 10
                    color: Qt.rgba(stateColor.r, stateColor.g, stateColor.b, 0.05)
                    border.width: 1
                    border.color: Qt.rgba(stateColor.r, stateColor.g, stateColor.b, 0.30)
                    Item {
                        id: dotBox
                        x: 12; width: 6; height: 6
                        anchors.verticalCenter: parent.verticalCenter
                        GlowDot {
                            anchors.centerIn: parent
                            visible: sheet.running
                            color: Vesperin.aurora
                            diameter: 6
                            pulsing: true
                        }
                        Rectangle {
                            visible: !sheet.running
                            anchors.fill: parent
                            radius: 3
                            color: Vesperin.signal
                        }
                    }
                    Column {
                        id: statusTexts
                        anchors.left: dotBox.right; anchors.leftMargin: 10
                        anchors.right: start.visible ? start.left : parent.right; anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            objectName: "bridgeTitle"
                            text: sheet.running ? "Loopback bridge is live" : "Bridge is off"
                            color: status.stateColor
                            font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.Medium
                        }
                        Text {
                            objectName: "bridgeDetail"
                            width: parent.width
                            wrapMode: Text.WordWrap
                            text: sheet.running ? sheet.access.bridgeDetail(AppState.access.nominatedCount)
                                                : "ChatGPT needs the HTTP bridge running."
                            color: Vesperin.fgFaint
                            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                        }
                    }
                    AbstractButton {
                        id: start
                        objectName: "bridgeStart"
                        Accessible.name: "Start"
                        visible: !sheet.running
                        anchors.right: parent.right; anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        leftPadding: 12; rightPadding: 12; topPadding: 6; bottomPadding: 6
                        contentItem: Text {
                            text: "Start"
                            color: Vesperin.aurora
                            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                        }
                        background: Rectangle {
                            radius: 7
                            color: "transparent"
                            border.width: 1
                            border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.40)
                        }
                        onClicked: sheet.bridge.toggleHTTP()
                    }
                }

                // Steps
                Column {
                    width: parent.width
                    spacing: 11
                    SectionLabel { text: "In ChatGPT".toUpperCase() }
                    Step {
                        width: parent.width; number: 1
                        text: "Open **Settings → Connectors**. Turn on **Developer mode** (under Advanced) if you don't see “Create / Add connector.”"
                    }
                    Step { width: parent.width; number: 2; text: "Click **Create** (or **Add custom connector**)." }
                    Step {
                        width: parent.width; number: 3
                        text: "Paste the **name**, **URL**, and **Authorization** header from the values below."
                    }
                    Step { width: parent.width; number: 4; text: "Save, then enable Korvane's tools in the chat's tool menu." }
                }

                // Values
                Column {
                    width: parent.width
                    spacing: 9
                    SectionLabel { text: "Values to paste".toUpperCase() }
                    CopyField { host: sheet; width: parent.width; label: "Name"; value: "Korvane" }
                    CopyField { host: sheet; width: parent.width; label: "MCP Server URL"; value: sheet.url }
                    CopyField { host: sheet; width: parent.width; label: "Authorization header"; value: sheet.authorization; secret: true }
                }

                // Caveat
                Rectangle {
                    width: parent.width
                    height: caveat.implicitHeight + 24
                    radius: 10
                    color: Qt.rgba(Vesperin.solar.r, Vesperin.solar.g, Vesperin.solar.b, 0.04)
                    border.width: 1
                    border.color: Qt.rgba(Vesperin.solar.r, Vesperin.solar.g, Vesperin.solar.b, 0.25)
                    Column {
                        id: caveat
                        x: 12; y: 12
                        width: parent.width - 24
                        spacing: 7
                        Row {
                            spacing: 8
                            Symbol { anchors.verticalCenter: parent.verticalCenter; name: "exclamationmark.triangle.fill"; size: 11; color: Vesperin.solar }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "If ChatGPT says it can't reach the URL".toUpperCase()
                                color: Vesperin.solar
                                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium; font.letterSpacing: 0.6
                            }
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.WordWrap
                            lineHeightMode: Text.FixedHeight
                            lineHeight: 15
                            text: "ChatGPT validates connectors from OpenAI's servers, which can't see 127.0.0.1 on this computer. To reach Korvane from the cloud you need a secure public tunnel, then paste that HTTPS URL instead of the loopback one:"
                            color: Vesperin.fgMuted
                            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                        }
                        Row {
                            width: parent.width
                            spacing: 8
                            Rectangle {
                                width: parent.width - 8 - 32
                                height: 32
                                radius: 6
                                color: Vesperin.vesperin
                                TextEdit {
                                    objectName: "tunnelCommand"
                                    x: 8
                                    width: parent.width - 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    readOnly: true
                                    selectByMouse: true
                                    wrapMode: TextEdit.WrapAnywhere
                                    text: sheet.access.tunnelCommand(sheet.url)
                                    color: Vesperin.fg
                                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                                }
                            }
                            CopyButton { host: sheet; value: sheet.access.tunnelCommand(sheet.url); key: "tunnel" }
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.WordWrap
                            lineHeightMode: Text.FixedHeight
                            lineHeight: 13.5
                            text: "The bearer token still gates every request — but a tunnel does expose your allow-listed index beyond this computer. Only do it if you understand that. Desktop MCP clients (Claude Desktop, Cursor) read the loopback URL directly and need no tunnel."
                            color: Vesperin.fgFaint
                            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                        }
                    }
                }
            }
        }
        Hairline { width: parent.width }

        // Footer
        Item {
            id: footer
            width: parent.width
            height: done.height + 28
            AbstractButton {
                id: openApp
                objectName: "openChatGPT"
                Accessible.name: "Open ChatGPT"
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 13; rightPadding: 13; topPadding: 8; bottomPadding: 8
                contentItem: Row {
                    spacing: 6
                    Symbol { anchors.verticalCenter: parent.verticalCenter; name: "arrow.up.forward.app"; size: 11; color: Vesperin.fg }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Open ChatGPT"
                        color: Vesperin.fg
                        font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                    }
                }
                background: Rectangle { radius: 8; color: "transparent"; border.width: 1; border.color: Vesperin.char }
                onClicked: sheet.bridge.openChatGPTApp()
            }
            Row {
                objectName: "copiedNote"
                anchors.right: done.left; anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5
                visible: opacity > 0
                opacity: sheet.copied !== "" ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
                Symbol { anchors.verticalCenter: parent.verticalCenter; name: "checkmark.circle.fill"; size: 10; color: Vesperin.aurora }
                Text {
                    objectName: "copiedText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: sheet.copied !== "" ? "Copied " + sheet.copied : ""
                    color: Vesperin.aurora
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                }
            }
            AbstractButton {
                id: done
                objectName: "sheetDone"
                Accessible.name: "Done"
                anchors.right: parent.right; anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 16; rightPadding: 16; topPadding: 8; bottomPadding: 8
                contentItem: Text {
                    text: "Done"
                    color: Vesperin.onAccent
                    font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                }
                background: Rectangle { radius: 8; color: Vesperin.aurora }
                onClicked: sheet.bridge.chatGPTGuideOpen = false
            }
        }
    }
}
