// The right-hand column: the switch for assistant access as a whole, the
// switch for whole-library discovery, what is always blocked, and the usage
// card. `collapsible` (the wide layout) gives the header a collapse button;
// otherwise the header names what the column is about.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Column {
    id: column
    readonly property BridgeState bridge: AppState.bridge
    objectName: "permissionsColumn"
    readonly property AccessState access: AppState.access
    property var screen
    property bool collapsible: false
    property bool accessOn: true
    property bool libraryOn: false
    // The header's button that folds the column into its rail.
    readonly property Item collapseButton: collapse
    spacing: 10

    component Card: Rectangle {
        default property alias content: inner.data
        implicitHeight: inner.implicitHeight + 30
        radius: 14
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.char
        Item {
            id: inner
            x: 15; y: 15
            width: parent.width - 30
            implicitHeight: childrenRect.height
        }
    }

    // 1. Header
    Item {
        width: parent.width
        height: 32
        Rectangle {
            id: badge
            width: 26; height: 26; radius: 9
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.14)
            Symbol { anchors.centerIn: parent; name: "checkmark.shield"; size: 13; weight: 1.5; color: Vesperin.aurora }
        }
        Text {
            id: title
            anchors.left: badge.right; anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: "Permissions"
            color: Vesperin.fg
            font.family: Vesperin.sans; font.pixelSize: 14; font.weight: Font.DemiBold; font.letterSpacing: -0.135
        }
        Text {
            objectName: "permCaption"
            visible: !column.collapsible
            anchors.left: title.right; anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: "WHAT IT MAY DO"
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium; font.letterSpacing: 0.5
        }
        IconButton {
            id: collapse
            objectName: "permCollapse"
            visible: column.collapsible
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            edge: 26
            symbol: "chevron.right"; symbolSize: 11; weight: 1.5
            tip: "Collapse permissions"
            background: Rectangle {
                radius: 13
                color: Vesperin.onyx
                border.width: 1
                border.color: Vesperin.charBright
            }
            onClicked: column.access.permOpen = false
        }
    }

    // 2. Assistant access
    Card {
        width: parent.width
        Column {
            width: parent.width - accessSwitch.width - 12
            spacing: 7
            Row {
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "korvane-mcp"
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 14; font.weight: Font.DemiBold
                }
                DotPill { anchors.verticalCenter: parent.verticalCenter; text: "Read-only"; tint: Vesperin.aurora; filled: true }
            }
            Text {
                objectName: "accessStateText"
                width: parent.width
                wrapMode: Text.WordWrap
                text: column.accessOn ? "Launched on demand by your assistant. Sees only what you share."
                                      : "Turned off — assistants can't read your files until you switch this back on."
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 12
            }
        }
        V2Switch {
            id: accessSwitch
            objectName: "accessSwitch"
            label: "Assistant access through korvane-mcp"
            anchors.right: parent.right
            on: column.accessOn
            onClicked: column.bridge.setMCPEnabled(!column.accessOn)
        }
    }

    // 3. Whole-library discovery
    Card {
        width: parent.width
        Column {
            width: parent.width - librarySwitch.width - 12
            spacing: 7
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                text: "Discover across your whole library"
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 14; font.weight: Font.DemiBold
            }
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                text: "Assistants can find files anywhere by name, tag and summary — then ask you to nominate the ones to actually read. Content is never exposed without nominating."
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 12
            }
        }
        Item {
            id: librarySwitch
            anchors.right: parent.right
            width: 42; height: 24
            // Named here too so the reason shows while the switch is disabled.
            readonly property string tip: column.accessOn ? "Whole-library metadata discovery (content stays nomination-gated)"
                                                          : "Turn on korvane-mcp first"
            HoverHandler { id: libraryHover }
            ToolTip.visible: libraryHover.hovered
            ToolTip.text: tip
            V2Switch {
                objectName: "librarySwitch"
                readonly property string tip: librarySwitch.tip
                label: "Discover across your whole library"
                Accessible.description: tip
                on: column.libraryOn && column.accessOn
                enabled: column.accessOn
                opacity: column.accessOn ? 1 : 0.4
                onClicked: {
                    if (column.accessOn)
                        column.bridge.setLibraryMeta(!column.libraryOn);
                }
            }
        }
    }

    // 4. Always blocked
    Rectangle {
        width: parent.width
        height: blocked.implicitHeight + 26
        radius: 14
        color: Qt.rgba(Vesperin.solar.r, Vesperin.solar.g, Vesperin.solar.b, 0.10)
        border.width: 1
        border.color: Qt.rgba(Vesperin.solar.r, Vesperin.solar.g, Vesperin.solar.b, 0.35)
        Symbol { id: warn; x: 15; y: 13 + 1; name: "exclamationmark.triangle.fill"; size: 13; color: Vesperin.solar }
        Column {
            id: blocked
            anchors.left: warn.right; anchors.leftMargin: 10
            anchors.right: parent.right; anchors.rightMargin: 15
            y: 13
            spacing: 4
            Text {
                text: "Always blocked"
                color: Vesperin.solar
                font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.DemiBold
            }
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                textFormat: Text.StyledText
                readonly property color soft: Qt.rgba(Vesperin.solar.r, Vesperin.solar.g, Vesperin.solar.b, 0.85)
                text: "Passwords, keys and private folders (<font face=\"" + Vesperin.mono + "\" color=\"" + Vesperin.solar
                      + "\">.ssh, Keychains, .env</font>, browser data) — even inside a shared folder."
                color: soft
                font.family: Vesperin.sans; font.pixelSize: 12
            }
        }
    }

    // 5. Usage
    UsageCard {
        width: parent.width
        open: column.screen.usageOpen
        onOpenChanged: column.screen.usageOpen = open
    }
}
