// The bar across the top of the window: the home button, the navigation (the
// full tab strip, or a "Menu" button when the strip does not fit), then the
// refresh, Ask and More buttons at the right edge.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Item {
    id: bar
    property bool refreshSpin: false

    readonly property string screen: String(AppState.shell.screen)
    // Asked afresh whenever the screen changes, as the engines can change
    // meanwhile (a model installed), and the Ask button's engine also as
    // soon as the chat's engines change (a cloud key saved or removed).
    readonly property bool aiCapable: (screen, AppState.aiCapable())
    readonly property DriveState drives: AppState.drives
    readonly property bool hasDrives: drives.externalDrives.length > 0
    readonly property var dests: ShellKit.navDests(aiCapable, hasDrives)
    readonly property var chatEngines: AppState.assistant.availableEngines
    readonly property string lockedMessage: ShellKit.availabilityMessage((screen, chatEngines, AppState.llmAvailability()))
    readonly property string askEngine: (screen, chatEngines, AppState.shell.askEngine())
    readonly property bool askAvailable: aiCapable || askEngine !== ""

    implicitHeight: 56
    height: 56
    Accessible.role: Accessible.ToolBar
    Accessible.name: "Navigation"

    // Width left for the navigation between the home button and the right-hand buttons.
    readonly property real slotWidth: width - 36 - homeBox.width - 14 - 14 * 4 - 8
                                      - refresh.width - ask.width - more.width
    readonly property real stripWidth: strip.implicitWidth
    readonly property bool stripFits: strip.implicitWidth <= slotWidth

    Row {
        id: row
        anchors.left: parent.left
        anchors.leftMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        // Home button with the rule after it.
        Pressable {
            id: homeBox
            width: home.implicitWidth + 14
            height: 30
            Accessible.role: Accessible.Button
            Accessible.name: "Home"
            Accessible.focusable: true
            onActivated: AppState.shell.goScreen("home")
            anchors.verticalCenter: parent.verticalCenter
            Row {
                id: home
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Item {
                    width: 20; height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    Image {
                        anchors.fill: parent
                        visible: ShellKit.appIcon !== ""
                        source: ShellKit.appIcon
                        sourceSize: Qt.size(40, 40)
                        smooth: true
                    }
                    Monogram {
                        visible: ShellKit.appIcon === ""
                        anchors.centerIn: parent
                        size: 17
                        color: Vesperin.fg
                        cut: Vesperin.vesperin
                    }
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        text: "Korvane"
                        color: bar.screen === "home" ? Vesperin.aurora : Vesperin.fg
                        font.family: Vesperin.sans
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        font.letterSpacing: 0.4
                    }
                    Text {
                        text: " File Manager"
                        color: Vesperin.fgMuted
                        font.family: Vesperin.sans
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        font.letterSpacing: 0.4
                    }
                }
            }
            MouseArea {
                id: homeMouse
                anchors.fill: home
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: AppState.shell.goScreen("home")
            }
            ToolTip.visible: homeMouse.containsMouse
            ToolTip.text: "Home"
            ToolTip.delay: 500
            Rectangle {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 1; height: 30
                color: Vesperin.char
            }
        }

        // The navigation slot.
        Item {
            width: bar.stripFits ? strip.implicitWidth : menuButton.implicitWidth
            height: 40
            anchors.verticalCenter: parent.verticalCenter

            Row {
                id: strip
                visible: bar.stripFits
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                topPadding: 1
                bottomPadding: 1
                Accessible.role: Accessible.PageTabList
                Accessible.name: "Screens"
                Repeater {
                    model: bar.dests
                    Row {
                        id: destTab
                        required property var modelData
                        required property int index
                        spacing: 3
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                        // A separator where a new group begins.
                        Item {
                            visible: destTab.index > 0 && bar.dests[destTab.index - 1].group !== destTab.modelData.group
                            width: 11; height: 20
                            anchors.verticalCenter: parent.verticalCenter
                            Rectangle { x: 5; width: 1; height: 20; color: Vesperin.char }
                        }
                        NavTab {
                            objectName: "navTab:" + destTab.modelData.screen
                            title: destTab.modelData.title
                            icon: destTab.modelData.icon
                            locked: destTab.modelData.locked
                            active: bar.screen === destTab.modelData.screen
                            lockedHint: bar.lockedMessage
                            onClicked: {
                                if (destTab.modelData.locked)
                                    AppState.shell.flashFailure(bar.lockedMessage);
                                else
                                    AppState.shell.goScreen(destTab.modelData.screen);
                            }
                        }
                    }
                }
            }

            Pressable {
                id: menuButton
                objectName: "navMenuButton"
                visible: !bar.stripFits
                implicitWidth: menuRow.implicitWidth + 24
                implicitHeight: menuRow.implicitHeight + 16
                width: implicitWidth
                height: implicitHeight
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.ButtonMenu
                Accessible.name: "Menu"
                Accessible.focusable: true
                onActivated: open()
                // One of the bar's menus at a time: a screen reader's press
                // reaches this button while More's menu is up (a click
                // outside a menu puts it away by itself, a press does not).
                function open() {
                    moreMenu.close();
                    navMenu.popup(menuButton, 0, menuButton.height + 4);
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: Vesperin.onyx
                    border.width: 1
                    border.color: Vesperin.char
                }
                Row {
                    id: menuRow
                    anchors.centerIn: parent
                    spacing: 7
                    Symbol { name: "line.3.horizontal"; size: 13; color: Vesperin.aurora; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: "Menu"
                        color: Vesperin.fg
                        font.family: Vesperin.sans
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Symbol { name: "chevron.down"; size: 9; weight: 1.5; color: Vesperin.fgMuted; anchors.verticalCenter: parent.verticalCenter }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: menuButton.open()
                }
                BarMenu {
                    id: navMenu
                    objectName: "navMenu"
                    name: "Menu"
                    Repeater {
                        model: bar.dests
                        MenuEntry {
                            required property var modelData
                            title: modelData.title
                            symbol: modelData.locked ? "lock.fill" : modelData.icon
                            enabled: !modelData.locked
                            onTriggered: AppState.shell.goScreen(modelData.screen)
                        }
                    }
                }
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        // Refresh: rescans every source; spins while an automatic refresh runs.
        Pressable {
            id: refresh
            width: 30; height: 30
            anchors.verticalCenter: parent.verticalCenter
            readonly property bool busy: AppState.sources.autoIndexing
            Accessible.role: Accessible.Button
            Accessible.name: "Refresh"
            Accessible.description: ToolTip.text
            Accessible.focusable: true
            onActivated: if (!refresh.busy) AppState.sources.refreshIndexNow()
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: Vesperin.char
            }
            Symbol {
                id: arrow
                anchors.centerIn: parent
                name: "arrow.clockwise"
                size: 13
                weight: 1.2
                color: refresh.busy ? Vesperin.aurora : Vesperin.fgMuted
                RotationAnimation on rotation {
                    running: bar.refreshSpin
                    from: 0; to: 360
                    duration: 1000
                    loops: Animation.Infinite
                    onRunningChanged: if (!running) settle.start()
                }
                NumberAnimation { id: settle; target: arrow; property: "rotation"; to: 0; duration: 200; easing.type: Easing.OutQuad }
            }
            MouseArea {
                id: refreshMouse
                anchors.fill: parent
                hoverEnabled: true
                enabled: !refresh.busy
                cursorShape: Qt.PointingHandCursor
                onClicked: AppState.sources.refreshIndexNow()
            }
            ToolTip.visible: refreshMouse.containsMouse
            ToolTip.text: ShellKit.refreshHelp(refresh.busy, AppState.sources.lastIndexRefresh)
            ToolTip.delay: 500
            Connections {
                target: AppState.sources
                function onAutoIndexingChanged() { bar.refreshSpin = AppState.sources.autoIndexing }
            }
        }

        // Ask: a question across the whole library.
        Pressable {
            id: ask
            implicitWidth: askRow.implicitWidth + 22
            implicitHeight: askRow.implicitHeight + 12
            width: implicitWidth
            height: implicitHeight
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Button
            Accessible.name: "Ask Korvane"
            Accessible.description: ToolTip.text
            Accessible.focusable: true
            onActivated: activate()
            function activate() {
                if (bar.askAvailable)
                    AppState.assistant.askKorvane(null);
                else
                    AppState.shell.flashFailure(bar.lockedMessage);
            }
            readonly property color tint: bar.askAvailable ? Vesperin.aurora
                                                           : Qt.rgba(Vesperin.fgFaint.r, Vesperin.fgFaint.g, Vesperin.fgFaint.b, 0.6)
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: bar.askAvailable ? Vesperin.auroraSoft : "transparent"
                border.width: 1
                border.color: Qt.rgba(ask.tint.r, ask.tint.g, ask.tint.b, 0.4 * ask.tint.a)
            }
            Row {
                id: askRow
                anchors.centerIn: parent
                spacing: 7
                Symbol { name: bar.askAvailable ? "sparkles" : "lock.fill"; size: 12; color: ask.tint; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: "Ask Korvane"
                    color: ask.tint
                    font.family: Vesperin.mono
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                id: askMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: ask.activate()
            }
            ToolTip.visible: askMouse.containsMouse
            ToolTip.text: bar.askAvailable ? ShellKit.askHint(bar.askEngine) : bar.lockedMessage
            ToolTip.delay: 500
        }

        // More: the less frequent commands.
        Pressable {
            id: more
            width: 30; height: 30
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: "More"
            Accessible.focusable: true
            onActivated: open()
            // (The navigation's menu goes as this one comes, as above.)
            function open() {
                navMenu.close();
                AppState.shell.moreMenuOpen = true;
                moreMenu.popup(more, more.width - moreMenu.width, more.height + 4);
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: Vesperin.char
            }
            Symbol { anchors.centerIn: parent; name: "ellipsis"; size: 15; weight: 1.5; color: Vesperin.fgMuted }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: more.open()
            }
            BarMenu {
                id: moreMenu
                objectName: "moreMenu"
                name: "More"
                onClosed: AppState.shell.moreMenuOpen = false
                MenuEntry { text: "Ask Korvane"; symbol: "sparkles"; onTriggered: AppState.assistant.askKorvane(null) }
                MenuSeparator { contentItem: Rectangle { implicitHeight: 1; color: Vesperin.char } }
                MenuEntry { text: "Find duplicates"; symbol: "rectangle.on.rectangle"; onTriggered: AppState.shell.goScreen("duplicates") }
                MenuEntry { text: "User guide"; symbol: "book"; onTriggered: AppState.shell.goScreen("guide") }
                MenuEntry {
                    text: "Replay walkthrough"; symbol: "play.circle"
                    onTriggered: AppState.shell.replayWalkthrough()
                }
                MenuSeparator { contentItem: Rectangle { implicitHeight: 1; color: Vesperin.char } }
                MenuEntry { text: "Library health"; symbol: "chart.bar"; onTriggered: AppState.shell.goScreen("library") }
                MenuEntry { text: "Settings && advanced"; symbol: "gearshape"; onTriggered: AppState.shell.goScreen("settings") }
                MenuEntry { text: "Restart app"; symbol: "arrow.clockwise"; onTriggered: AppState.shell.restartApp() }
                MenuEntry { text: "Quit Korvane"; symbol: "power"; onTriggered: AppState.shell.quitKorvane() }
            }
        }
    }
}
