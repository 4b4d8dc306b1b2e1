// One assistant client or agent framework: its icon (or first letter) with
// the linked dot, its name, its status and its one button.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: tile
    readonly property AccessState access: AppState.access
    property var client: ({})
    readonly property var status: tile.access.clientStatus(client)
    readonly property bool agent: client.category === "agent"
    readonly property string iconUrl: ShellKit.clientIcon(client.id || "")
    objectName: "toolTile:" + (client.id || "")

    height: 158
    radius: 14
    color: Vesperin.onyx
    border.width: 1
    border.color: Vesperin.char

    // The tile's "Connect" or "Re-link" was pressed from the keys, just
    // before it acts (which makes the tiles anew). A click also gives the
    // button the focus, but is not from the keys; "Copy config" makes
    // nothing anew.
    signal pressedFromKeyboard()
    function focusAction() { action.forceActiveFocus(Qt.TabFocusReason); }

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && (tile.client.blurb || "") !== ""
    ToolTip.text: tile.client.blurb || ""
    ToolTip.delay: 600

    Item {
        id: iconBox
        y: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: 56; height: 56
        Image {
            visible: tile.iconUrl !== ""
            anchors.fill: parent
            source: tile.iconUrl
            sourceSize: Qt.size(112, 112)
            fillMode: Image.PreserveAspectFit
            smooth: true
        }
        Rectangle {
            objectName: "toolLetter:" + (tile.client.id || "")
            visible: tile.iconUrl === ""
            anchors.fill: parent
            radius: 13
            color: Vesperin.vesperin
            border.width: 1
            border.color: Vesperin.charBright
            Text {
                anchors.centerIn: parent
                text: (tile.client.name || "").length > 0 ? (tile.client.name || "")[0] : ""
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 22; font.weight: Font.Bold
            }
        }
        Rectangle {
            objectName: "toolLinkedDot:" + (tile.client.id || "")
            visible: !!tile.client.connected
            width: 13; height: 13; radius: 6.5
            x: parent.width - width + 4
            y: parent.height - height + 4
            color: Vesperin.emerald
            border.width: 2
            border.color: Vesperin.onyx
        }
    }
    Text {
        id: name
        anchors.top: iconBox.bottom; anchors.topMargin: 10
        x: 10; width: parent.width - 20
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: tile.client.name || ""
        color: Vesperin.fg
        font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.DemiBold
    }
    Item {
        anchors.top: name.bottom; anchors.topMargin: 5
        width: parent.width
        height: 16
        DotPill {
            objectName: "toolPill:" + (tile.client.id || "")
            anchors.centerIn: parent
            visible: tile.status.kind === "linked" || tile.status.kind === "installed"
            text: tile.status.text
            tint: tile.status.kind === "linked" ? Vesperin.emerald : Vesperin.aurora
            filled: true
            dot: tile.status.kind === "linked"
        }
        Text {
            objectName: "toolStatusText:" + (tile.client.id || "")
            anchors.centerIn: parent
            visible: tile.status.kind === "agent" || tile.status.kind === "none"
            text: tile.status.text
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
        }
    }
    Hairline { anchors.bottom: action.top; x: 1; width: parent.width - 2 }
    AbstractButton {
        id: action
        objectName: "toolAction:" + (tile.client.id || "")
        Accessible.name: tile.access.clientAction(tile.client) + " " + (tile.client.name || "")
        anchors.bottom: parent.bottom
        width: parent.width
        height: label.implicitHeight + 16
        contentItem: Item {
            Text {
                id: label
                anchors.centerIn: parent
                text: tile.access.clientAction(tile.client)
                color: tile.client.connected && !tile.agent ? Vesperin.fgMuted : Vesperin.aurora
                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.DemiBold
            }
        }
        background: Item {}
        onClicked: {
            if (!tile.agent && action.activeFocus && ShellKit.lastInputWasKey())
                tile.pressedFromKeyboard();
            if (tile.agent)
                AppState.bridge.copyAgentConfig(tile.client.name || "");
            else
                AppState.access.connectClient(tile.client.id || "");
        }
    }
}
