// The settings sheet of one Slack workspace: where its files go, which upload
// dates, how often it syncs on its own, and which conversations; "Save & sync"
// stores them and starts a sync. Shows the published Slack state only; every
// control calls one operation of it, and the search text is the sheet's own
// (it starts empty each time the sheet opens). Closing saves nothing itself:
// choices are stored as they are made.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Slack

Rectangle {
    id: picker
    objectName: "slackChannelPicker"
    required property SlackState slack
    required property string teamID
    readonly property SlackChannelRows channels: slack.pickerChannels
    // The entry the keyboard starts in.
    readonly property alias firstInput: search
    readonly property var info: (slack.revision, slack.workspaceInfo(teamID))
    readonly property bool hasSettings: info.teamID !== undefined
    readonly property string destination: hasSettings ? info.destination : ""
    readonly property var frequencies: ["Off", "Hourly", "Daily", "Weekly", "Monthly"]

    color: Vesperin.vesperin
    radius: 14
    border.width: 1
    border.color: Vesperin.charBright
    clip: true

    component Divider: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: Vesperin.char
    }

    Column {
        id: top
        width: parent.width
        spacing: 0

        // 1. Title, what the sheet is for, and the close button.
        Item {
            width: parent.width
            height: heading.implicitHeight + 48
            Column {
                id: heading
                x: 24
                y: 24
                width: parent.width - 48 - 30 - 16
                spacing: 5
                Text {
                    objectName: "slackPickerTitle"
                    width: parent.width
                    text: "Slack · " + (picker.hasSettings ? picker.info.teamName : "Workspace")
                    elide: Text.ElideRight
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 22; font.weight: Font.Bold
                }
                Text {
                    width: parent.width
                    text: "Choose conversations and where their shared files should be downloaded on this computer."
                    wrapMode: Text.WordWrap
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans; font.pixelSize: 13
                }
            }
            AbstractButton {
                id: closeButton
                objectName: "slackPickerClose"
                Accessible.name: "Close"
                x: parent.width - 24 - width
                y: 24
                width: 30
                height: 30
                hoverEnabled: true
                onClicked: picker.slack.closeSlackPicker()
                background: Rectangle {
                    radius: 15
                    color: closeButton.hovered ? Vesperin.char : Vesperin.onyx
                }
                contentItem: Item {
                    Symbol { anchors.centerIn: parent; name: "xmark"; size: 12; weight: 1.3; color: Vesperin.fgMuted }
                }
            }
        }
        Divider {}

        // 3. Download location.
        Item {
            width: parent.width
            height: location.implicitHeight + 28
            Row {
                id: location
                x: 24
                width: parent.width - 48
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Rectangle {
                    width: 34
                    height: 34
                    radius: 8
                    anchors.verticalCenter: parent.verticalCenter
                    color: Vesperin.onyx
                    Symbol { anchors.centerIn: parent; name: "folder.fill"; size: 16; color: Vesperin.sky }
                }
                Column {
                    width: location.width - 34 - 12 - chooseButton.width - 3 * location.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        text: "Download location"
                        color: Vesperin.fg
                        font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "slackDestination"
                        width: parent.width
                        text: picker.destination !== "" ? picker.info.destinationShown : "Choose a folder before syncing"
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        color: picker.destination !== "" ? Vesperin.fgFaint : Vesperin.signal
                        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                    }
                }
                Item { width: 12; height: 1 }
                CTA {
                    id: chooseButton
                    objectName: "slackChooseFolder"
                    anchors.verticalCenter: parent.verticalCenter
                    ghost: true
                    small: true
                    icon: "folder.badge.plus"
                    title: picker.destination !== "" ? "Change…" : "Choose…"
                    onClicked: picker.slack.chooseSlackDownloadDestination(picker.teamID)
                }
            }
        }
        Divider {}

        // 5. The file date range.
        Item {
            width: parent.width
            height: dates.implicitHeight + 24
            SlackDateFilterControls {
                id: dates
                x: 24
                y: 12
                width: parent.width - 48
                slack: picker.slack
                teamID: picker.teamID
            }
        }
        Divider {}

        // 7. Auto sync.
        Item {
            width: parent.width
            height: Math.max(autoTexts.implicitHeight, frequency.height) + 24
            Column {
                id: autoTexts
                x: 24
                width: parent.width - 48 - frequency.width - 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    text: "Auto sync"
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.DemiBold
                }
                Text {
                    objectName: "slackAutoSyncCaption"
                    width: parent.width
                    text: picker.channels.autoSyncCaption
                    elide: Text.ElideRight
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                }
            }
            SlackMenuPicker {
                id: frequency
                objectName: "slackFrequency"
                title: "Auto sync"
                x: parent.width - 24 - width
                anchors.verticalCenter: parent.verticalCenter
                width: 130
                choices: picker.frequencies
                currentIndex: Math.max(0, picker.frequencies.indexOf(picker.hasSettings ? picker.info.frequency : "Off"))
                onChosen: (i) => picker.slack.setSlackAutoSyncFrequencyText(picker.frequencies[i], picker.teamID)
            }
        }
        Divider {}

        // 9. The search field.
        Item {
            width: parent.width
            height: 36 + 12
            Rectangle {
                x: 24
                y: 12
                width: parent.width - 48
                height: 36
                radius: 9
                color: Vesperin.onyx
                border.width: 1
                border.color: search.activeFocus ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.5) : Vesperin.char
                Symbol {
                    id: glass
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    name: "magnifyingglass"
                    size: 14
                    color: Vesperin.fgFaint
                }
                TextField {
                    id: search
                    objectName: "slackSearch"
                    Accessible.name: search.placeholderText
                    x: glass.x + glass.width + 9
                    width: parent.width - x - 12 - (clearSearch.visible ? clearSearch.width + 9 : 0)
                    anchors.verticalCenter: parent.verticalCenter
                    padding: 0
                    background: null
                    text: picker.channels.search
                    placeholderText: "Search channels and direct messages"
                    placeholderTextColor: Vesperin.fgFaint
                    color: Vesperin.fg
                    selectByMouse: true
                    font.family: Vesperin.sans; font.pixelSize: 13
                    onTextEdited: picker.channels.search = text
                }
                AbstractButton {
                    id: clearSearch
                    objectName: "slackClearSearch"
                    Accessible.name: "Clear search"
                    visible: picker.channels.searching
                    x: parent.width - 12 - width
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    onClicked: picker.channels.search = ""
                    contentItem: Symbol { name: "xmark.circle.fill"; size: 14; color: Vesperin.fgFaint }
                    background: null
                }
            }
        }

        // 10. The counts, "None" and "All".
        Item {
            width: parent.width
            height: counts.implicitHeight + 24
            Text {
                id: counts
                objectName: "slackCounts"
                x: 24
                anchors.verticalCenter: parent.verticalCenter
                text: picker.channels.countsText
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
            }
            Row {
                x: parent.width - 24 - width
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14
                TextLink {
                    objectName: "slackSelectNone"
                    text: "None"
                    ink: Vesperin.fgMuted
                    onClicked: picker.slack.setSlackChannelSelection(picker.channels.listedIDs, false, picker.teamID)
                }
                TextLink {
                    objectName: "slackSelectAll"
                    text: "All"
                    ink: Vesperin.aurora
                    onClicked: picker.slack.setSlackChannelSelection(picker.channels.listedIDs, true, picker.teamID)
                }
            }
        }
    }

    component TextLink: AbstractButton {
        id: link
        property color ink
        Accessible.name: link.text
        hoverEnabled: true
        contentItem: Text {
            text: link.text
            color: link.ink
            opacity: link.hovered ? 0.75 : 1
            font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
        }
        background: null
    }

    // 11. The conversations: loading, the list, or nothing found.
    Item {
        id: area
        anchors.top: top.bottom
        anchors.bottom: footerDivider.top
        width: parent.width

        Column {
            objectName: "slackLoading"
            visible: picker.channels.loading
            anchors.centerIn: parent
            spacing: 8
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 28
                height: 28
                running: parent.visible
            }
            Text {
                text: "Loading channels…"
                color: Vesperin.fgMuted
                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
            }
        }

        // To the keys the conversations are one stop, the current row; Up
        // and Down (Home and End) move it, scrolling it into view, and Space
        // ticks it. Only the rows near the view exist, so Tab could reach no
        // further than they do.
        ListView {
            id: list
            objectName: "slackChannelList"
            visible: !picker.channels.loading && !picker.channels.listEmpty
            anchors.fill: parent
            clip: true
            spacing: 7
            bottomMargin: 16
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: false
            model: picker.channels
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            // The row `index` becomes the current one and takes the keys
            // (the list hands them to its current row), ringed as a row that
            // Tab brought them to.
            property bool movingByKeys: false
            function moveTo(index: int) {
                if (count === 0)
                    return;
                movingByKeys = true;
                currentIndex = Math.max(0, Math.min(count - 1, index));
                positionViewAtIndex(currentIndex, ListView.Contain);
                movingByKeys = false;
            }
            delegate: ChannelEntry {}
        }

        // (A scope: the list puts the keys on its current row's entry, which
        // hands them to the row.)
        component ChannelEntry: FocusScope {
            id: entry
            required property int index
            required property string channelID
            required property string name
            required property string kindSymbol
            required property string badge
            required property bool archived
            required property bool selected
            readonly property alias row: channelRow
            width: list.width
            height: channelRow.height
            SlackChannelRow {
                id: channelRow
                objectName: "slackChannel:" + entry.channelID
                focus: true
                x: 24
                width: parent.width - 48
                name: entry.name
                kindSymbol: entry.kindSymbol
                badge: entry.badge
                archived: entry.archived
                selected: entry.selected
                activeFocusOnTab: entry.index === Math.max(0, list.currentIndex) || activeFocus
                onActiveFocusChanged: {
                    if (!activeFocus)
                        return;
                    if (list.movingByKeys)
                        focusReason = Qt.TabFocusReason;
                    if (list.currentIndex !== entry.index)
                        list.currentIndex = entry.index;
                }
                onClicked: picker.slack.toggleSlackChannel(entry.channelID, picker.teamID)
                Keys.onUpPressed: list.moveTo(entry.index - 1)
                Keys.onDownPressed: list.moveTo(entry.index + 1)
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                        event.accepted = true;
                        list.moveTo(event.key === Qt.Key_Home ? 0 : list.count - 1);
                    }
                }
            }
        }

        Column {
            objectName: "slackNoChannels"
            visible: !picker.channels.loading && picker.channels.listEmpty
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "No accessible channels were found."
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 13
            }
            CTA {
                objectName: "slackTryAgain"
                anchors.horizontalCenter: parent.horizontalCenter
                ghost: true
                small: true
                icon: "arrow.clockwise"
                title: "Try again"
                onClicked: picker.slack.loadSlackChannels(picker.teamID)
            }
        }
    }

    Divider { id: footerDivider; anchors.bottom: footer.top }

    // 13. The last error, "Cancel" and "Save & sync".
    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: Math.max(footerButtons.height, footerError.implicitHeight) + 40
        Text {
            id: footerError
            objectName: "slackPickerError"
            x: 20
            width: footerButtons.x - 16 - x
            anchors.verticalCenter: parent.verticalCenter
            visible: text !== ""
            text: picker.channels.syncError
            // An alert to a screen reader, which says it as it shows (a
            // list that failed to load, a sync that failed): the keys stay
            // where they were.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Vesperin.signal
            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
        }
        Row {
            id: footerButtons
            x: parent.width - 20 - width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            CTA {
                objectName: "slackCancel"
                ghost: true
                small: true
                title: "Cancel"
                onClicked: picker.slack.closeSlackPicker()
            }
            CTA {
                objectName: "slackSaveAndSync"
                small: true
                icon: "arrow.down.circle"
                title: "Save & sync"
                disabled: picker.channels.selectedCount === 0 || picker.destination === ""
                onClicked: picker.slack.saveSlackChannelsAndSync(picker.teamID)
            }
        }
    }
}
