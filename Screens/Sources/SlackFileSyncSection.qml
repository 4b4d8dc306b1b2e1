// The Slack section of the Sources screen: connecting Slack workspaces, one
// row per connected workspace with its sync state, and the buttons that sync,
// open a workspace's settings and disconnect. It only shows the published
// Slack state; every button calls one operation of it.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Slack

Column {
    id: section
    objectName: "slackSection"
    readonly property SlackState slack: AppState.slack
    readonly property SlackWorkspaceRows rows: slack.workspaceRows
    readonly property int connected: rows.count

    spacing: 0

    // The keys, ringed, to the first workspace's Settings, or to "Connect
    // Slack" ("Add workspace") when that cannot take them: where they go
    // when the row that had them is disconnected.
    function takeKeys() {
        const first = workspaceRows.itemAt(0);
        const settings = first ? first.settingsButton : null;
        if (settings && settings.activeFocusOnTab)
            settings.forceActiveFocus(Qt.TabFocusReason);
        else
            section.keysToSignIn();
    }
    // "Connect Slack" ("Add workspace") and "Waiting for browser…" trade
    // places as a sign-in starts and ends: keys on the one that goes move,
    // ringed, to the one that shows, instead of staying on a hidden button.
    function keysToSignIn() {
        const signIn = connectButton.visible ? connectButton : waiting;
        if (signIn.visible)
            signIn.forceActiveFocus(Qt.TabFocusReason);
    }

    // Header: the label with the count, then the buttons at the end.
    Item {
        width: parent.width
        height: label.height
        SecLabel {
            id: label
            objectName: "slackLabel"
            width: parent.width - buttons.width - 16
            text: "Plugins"
            count: section.connected >= 1 ? section.connected + " connected" : undefined
        }
        Row {
            id: buttons
            anchors.right: parent.right
            y: 28 + 7 - height / 2
            spacing: 8
            CTA {
                objectName: "slackSyncAll"
                visible: section.connected >= 2
                ghost: true
                small: true
                icon: "arrow.triangle.2.circlepath"
                title: section.slack.syncAllRunning ? "Syncing all…" : "Sync all"
                disabled: section.slack.syncAllRunning || section.slack.syncingAny
                onClicked: section.slack.syncAllSlackWorkspaces()
            }
            CTA {
                id: waiting
                objectName: "slackWaiting"
                visible: section.slack.connecting
                ghost: true
                small: true
                icon: "xmark"
                title: "Waiting for browser…"
                ToolTip.visible: waiting.hover
                ToolTip.delay: 500
                ToolTip.text: "Approve Korvane in the Slack tab that just opened — or click to cancel"
                // Also to a screen reader: that pressing it cancels.
                Accessible.description: ToolTip.text
                onClicked: section.slack.cancelSlackConnect()
                onVisibleChanged: if (!visible && activeFocus) Qt.callLater(section.keysToSignIn)
            }
            CTA {
                id: connectButton
                objectName: "slackConnect"
                visible: !section.slack.connecting
                small: true
                icon: "plus"
                title: section.connected >= 1 ? "Add workspace" : "Connect Slack"
                onClicked: section.slack.connectSlack()
                onVisibleChanged: if (!visible && activeFocus) Qt.callLater(section.keysToSignIn)
            }
        }
    }

    // No workspace yet: what the section is for.
    Rectangle {
        objectName: "slackEmptyCard"
        visible: section.connected === 0
        width: parent.width
        height: visible ? emptyRow.implicitHeight + 32 : 0
        radius: 13
        color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.02)
        border.width: 1
        border.color: Vesperin.char
        Row {
            id: emptyRow
            x: 16
            width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            SlackIconTile { anchors.verticalCenter: parent.verticalCenter }
            Column {
                width: emptyRow.width - 44 - emptyRow.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Row {
                    spacing: 8
                    Text {
                        text: "Slack File Sync"
                        color: Vesperin.fg
                        font.family: Vesperin.sans; font.pixelSize: 15; font.weight: Font.DemiBold
                    }
                    DotPill {
                        objectName: "slackNotConnected"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Not connected"
                        tint: Vesperin.fgFaint
                        filled: true
                    }
                }
                Text {
                    width: parent.width
                    text: "Bring files from Slack workspaces into Korvane's local index."
                    elide: Text.ElideRight
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                }
            }
        }
    }

    // One row per connected workspace.
    Column {
        width: parent.width
        visible: section.connected > 0
        spacing: 10
        Repeater {
            id: workspaceRows
            model: section.rows
            delegate: Rectangle {
                id: workspace
                required property string teamID
                required property string teamName
                required property string pillText
                required property bool syncing
                required property bool loading
                required property bool hasProgress
                required property string progressMessage
                required property string byteLine
                required property string summaryLine
                required property string errorText
                required property real fraction
                required property int selectedCount
                readonly property Item settingsButton: settingsCTA

                objectName: "slackRow:" + teamID
                width: section.width
                height: Math.max(44, texts.implicitHeight) + 32
                radius: 13
                clip: true
                color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.04)
                border.width: 1
                border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.35)

                SlackIconTile {
                    id: tile
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                }

                Column {
                    id: texts
                    x: tile.x + tile.width + 14
                    width: actions.x - 12 - x
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Row {
                        spacing: 8
                        width: parent.width
                        Text {
                            id: nameText
                            objectName: "slackTeamName"
                            width: Math.min(implicitWidth, parent.width - pill.width - 8)
                            text: workspace.teamName
                            elide: Text.ElideRight
                            color: Vesperin.fg
                            font.family: Vesperin.sans; font.pixelSize: 15; font.weight: Font.DemiBold
                        }
                        DotPill {
                            id: pill
                            objectName: "slackPill"
                            anchors.verticalCenter: nameText.verticalCenter
                            text: workspace.pillText
                            tint: workspace.syncing ? Vesperin.solar : Vesperin.aurora
                            filled: true
                            dot: true
                        }
                    }
                    Text {
                        objectName: "slackProgressMessage"
                        visible: workspace.hasProgress
                        width: parent.width
                        text: workspace.progressMessage
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        color: Vesperin.solar
                        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                    }
                    Text {
                        objectName: "slackByteLine"
                        visible: workspace.hasProgress
                        width: parent.width
                        text: workspace.byteLine
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                    }
                    Text {
                        objectName: "slackSummary"
                        visible: !workspace.hasProgress
                        width: parent.width
                        text: workspace.summaryLine
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                    }
                    Text {
                        objectName: "slackError"
                        visible: workspace.errorText !== ""
                        width: parent.width
                        text: workspace.errorText
                        // A failed sync is an alert a screen reader says as
                        // it shows, with the workspace it belongs to: the
                        // keys stay on "Sync now".
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: workspace.teamName + ": " + text
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Vesperin.signal
                        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                    }
                }

                Row {
                    id: actions
                    x: parent.width - 16 - width
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 14
                    CTA {
                        id: settingsCTA
                        objectName: "slackSettings"
                        anchors.verticalCenter: parent.verticalCenter
                        ghost: true
                        small: true
                        icon: "slider.horizontal.3"
                        title: "Settings"
                        // Which workspace, to a screen reader: every row has one.
                        Accessible.name: "Settings for " + workspace.teamName
                        disabled: workspace.syncing || workspace.loading
                        onClicked: section.slack.openSlackPicker(workspace.teamID)
                    }
                    CTA {
                        objectName: "slackSyncNow"
                        anchors.verticalCenter: parent.verticalCenter
                        small: true
                        icon: "arrow.triangle.2.circlepath"
                        title: workspace.syncing ? "Syncing…" : "Sync now"
                        Accessible.name: workspace.syncing ? "Syncing " + workspace.teamName + "…" : "Sync " + workspace.teamName + " now"
                        disabled: workspace.syncing || workspace.selectedCount === 0
                        onClicked: section.slack.syncSlackFiles(workspace.teamID)
                    }
                    AbstractButton {
                        id: more
                        objectName: "slackMore"
                        Accessible.name: "More for " + workspace.teamName
                        anchors.verticalCenter: parent.verticalCenter
                        width: 30
                        height: 30
                        hoverEnabled: true
                        onClicked: moreMenu.popup(more, more.width - moreMenu.width, more.height + 4)
                        background: Rectangle {
                            radius: 8
                            color: Vesperin.vesperin
                            border.width: 1
                            border.color: more.hovered ? Vesperin.charBright : Vesperin.char
                        }
                        contentItem: Item {
                            Symbol {
                                anchors.centerIn: parent
                                name: "ellipsis"
                                size: 13
                                weight: 1.3
                                color: Vesperin.fgMuted
                            }
                        }
                        BarMenu {
                            id: moreMenu
                            name: "More for " + workspace.teamName
                            // Destructive: in the signal colour.
                            MenuItem {
                                id: disconnect
                                objectName: "slackDisconnect"
                                text: "Disconnect " + workspace.teamName
                                Accessible.name: disconnect.text
                                implicitHeight: 30
                                implicitWidth: Math.max(230, disconnectRow.implicitWidth + 16)
                                onTriggered: section.slack.disconnectSlack(workspace.teamID)
                                contentItem: Row {
                                    id: disconnectRow
                                    spacing: 9
                                    leftPadding: 4
                                    Symbol {
                                        name: "link.badge.minus"
                                        size: 13
                                        color: Vesperin.signal
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Text {
                                        text: disconnect.text
                                        color: Vesperin.signal
                                        font.family: Vesperin.sans
                                        font.pixelSize: 13
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                                background: Rectangle {
                                    radius: 6
                                    color: disconnect.highlighted ? Qt.rgba(Vesperin.signal.r, Vesperin.signal.g, Vesperin.signal.b, 0.1) : "transparent"
                                }
                            }
                        }
                    }
                }

                SlackDownloadProgressBar {
                    visible: workspace.hasProgress
                    x: 14
                    width: parent.width - 28
                    y: parent.height - 6 - height
                    value: workspace.fraction
                    Accessible.name: "Syncing files from " + workspace.teamName
                }
            }
        }
    }
}
