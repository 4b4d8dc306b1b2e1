// The middle column: the assistant applications korvane-mcp can be wired
// into, each with its status and link button, and the agent frameworks that
// take a configuration snippet instead.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Column {
    id: column
    readonly property BridgeState bridge: AppState.bridge
    objectName: "toolsColumn"
    readonly property AccessState access: AppState.access
    property var screen
    readonly property var all: AppState.access.localClients || []
    readonly property var clients: all.filter(c => c.category !== "agent")
    readonly property var agents: all.filter(c => c.category === "agent")
    spacing: 10

    component TileGrid: Item {
        id: grid
        property var entries: []
        // Cells from 150 to 220 wide, 10 apart, centred.
        readonly property int columns: Math.max(1, Math.floor((width + 10) / 160))
        readonly property real cellWidth: Math.min(220, (width - (columns - 1) * 10) / columns)
        implicitHeight: tiles.implicitHeight
        // Linking a client publishes the list again, which makes every tile
        // anew: the button pressed from the keyboard keeps the focus, on its
        // client's new tile, unless the focus has moved on meanwhile.
        property string keepFocusOn: ""
        onEntriesChanged: if (keepFocusOn !== "") Qt.callLater(grid.refocus)
        function refocus() {
            const id = keepFocusOn;
            keepFocusOn = "";
            const focused = grid.Window.activeFocusItem;
            let fellBack = !focused;
            for (let p = grid; p && !fellBack; p = p.parent)
                fellBack = p === focused;
            if (!fellBack)
                return;
            for (let i = 0; i < tiles.children.length; ++i) {
                const tile = tiles.children[i] as ToolTile;
                if (tile && tile.client.id === id) {
                    tile.focusAction();
                    return;
                }
            }
        }
        Grid {
            id: tiles
            anchors.horizontalCenter: parent.horizontalCenter
            columns: grid.columns
            spacing: 10
            Repeater {
                model: grid.entries
                ToolTile {
                    required property var modelData
                    width: grid.cellWidth
                    client: modelData
                    onPressedFromKeyboard: grid.keepFocusOn = modelData.id || ""
                }
            }
        }
    }

    ColHeader {
        width: parent.width
        title: "Connected AI tools"
        icon: "point.3.connected.trianglepath.dotted"
        tint: Vesperin.aurora
        trailing: column.access.linkedHeader(column.all)
        trailingName: "toolsTrailing"
    }
    TileGrid {
        objectName: "clientGrid"
        width: parent.width
        entries: column.clients
    }
    Text {
        x: 2
        width: parent.width - 4
        wrapMode: Text.WordWrap
        text: "Linked tools query Korvane for where things are — they read only what's in the left column, never the raw disk."
        color: Vesperin.fgFaint
        font.family: Vesperin.sans; font.pixelSize: 12
    }
    // ChatGPT starts no helper of its own: it reaches korvane-mcp through the
    // loopback bridge, set up in the connector sheet.
    AbstractButton {
        objectName: "openConnectSheet"
        Accessible.name: "Connect ChatGPT…"
        leftPadding: 12; rightPadding: 12; topPadding: 7; bottomPadding: 7
        hoverEnabled: true
        contentItem: Row {
            spacing: 7
            Symbol { anchors.verticalCenter: parent.verticalCenter; name: "bubble.left.and.bubble.right.fill"; size: 11; color: Vesperin.aurora }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Connect ChatGPT…"
                color: Vesperin.aurora
                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.DemiBold
            }
        }
        background: Rectangle {
            radius: 8
            color: parent.hovered ? Vesperin.auroraSoft : "transparent"
            border.width: 1
            border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.4)
        }
        onClicked: column.bridge.chatGPTGuideOpen = true
    }
    Column {
        objectName: "agentsSection"
        visible: column.agents.length > 0
        width: parent.width
        spacing: 10
        SecLabel { width: parent.width; text: "AI agents & controllers" }
        TileGrid {
            width: parent.width
            entries: column.agents
        }
    }
}
