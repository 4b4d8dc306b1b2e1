// The Sources screen: the library totals, the sources already indexed and the
// places offered for indexing, each drawn as a source card.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Models
import Korvane.Scanning
import Korvane.Shell

Flickable {
    id: screen
    FocusReveal { flickable: screen }
    readonly property LibraryFacts facts: AppState.facts
    objectName: "sourcesScreen"
    readonly property SourcesState sources: AppState.sources

    readonly property SourceListModel indexed: screen.sources.indexedSources
    readonly property SourceListModel available: screen.sources.availableSources
    readonly property int hiddenCount: screen.sources.hiddenSourceCount
    readonly property real cardWidth: {
        const w = body.width
        const perRow = Math.max(1, Math.floor((w + 14) / (250 + 14)))
        return Math.min(1000, (w - 14 * (perRow - 1)) / perRow)
    }

    Component.onCompleted: {
        AppState.statistics.refreshIndexStats()
        AppState.slack.refreshSlackFileSync()
    }

    // The keys on a card go where that card now stands when it goes with
    // them: a suggestion indexed from the keys comes back as a source, one
    // removed or hidden leaves its place to the card after it (or before it,
    // at the end; "Add a folder…" when its list is left empty). Keys on a
    // Slack workspace that is disconnected go to the Slack section's next
    // stand (see its takeKeys). Qt drops the keys on what holds the screen
    // then (a suggestion's, once the progress card its Index brought up is
    // put away): they come back here.
    property bool keysInSlack: false
    property string keysCard: ""
    property bool keysCardIndexed: false
    property int keysCardAt: -1
    readonly property Item keysAt: Window.window ? Window.window.activeFocusItem : null
    function cardHolding(item: Item): SourceCard {
        for (let p = item; p && p !== screen; p = p.parent) {
            const card = p as SourceCard;
            if (card !== null)
                return card;
        }
        return null;
    }
    onKeysAtChanged: {
        const card = screen.cardHolding(screen.keysAt);
        if (card !== null || screen.holds(screen.keysAt))
            screen.keysInSlack = screen.within(screen.keysAt, slackSection);
        if (card !== null) {
            const cards = card.isIndexed ? indexedCards : availableCards;
            screen.keysCard = card.location;
            screen.keysCardIndexed = card.isIndexed;
            screen.keysCardAt = -1;
            for (let i = 0; i < cards.count; ++i)
                if (cards.itemAt(i) === card)
                    screen.keysCardAt = i;
        } else if (screen.keysDropped()) {
            if (screen.keysCard !== "" || screen.keysInSlack)
                Qt.callLater(screen.takeKeysBack);
        } else if (screen.holds(screen.keysAt)) {
            // On another control of the screen: no card of it had them last.
            screen.keysCard = "";
        }
    }
    function within(item: Item, area: Item): bool {
        for (let p = item; p; p = p.parent)
            if (p === area)
                return true;
        return false;
    }
    function holds(item: Item): bool {
        return screen.within(item, screen);
    }
    // The keys are on no control: on the screen itself or on what holds it.
    function keysDropped(): bool {
        const w = screen.Window.window;
        if (w === null)
            return false;
        const at = w.activeFocusItem;
        for (let p = screen; p; p = p.parent)
            if (p === at)
                return true;
        return at === null;
    }
    function cardAt(cards: Repeater, location: string): SourceCard {
        for (let i = 0; i < cards.count; ++i) {
            const c = cards.itemAt(i) as SourceCard;
            if (c !== null && c.location === location)
                return c;
        }
        return null;
    }
    function takeKeysBack() {
        if (!screen.visible || !screen.keysDropped())
            return;
        if (screen.keysInSlack) {
            slackSection.takeKeys();
            return;
        }
        if (screen.keysCard === "")
            return;
        let card = screen.cardAt(indexedCards, screen.keysCard) ?? screen.cardAt(availableCards, screen.keysCard);
        if (card === null) {
            const cards = screen.keysCardIndexed ? indexedCards : availableCards;
            if (cards.count > 0)
                card = cards.itemAt(Math.max(0, Math.min(cards.count - 1, screen.keysCardAt))) as SourceCard;
        }
        if (card === null || !card.takeKeys())
            addButton.forceActiveFocus(Qt.TabFocusReason);
    }

    contentWidth: width
    contentHeight: body.y + body.height + 60
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

    Rectangle { parent: screen; anchors.fill: parent; z: -1; color: Vesperin.vesperin }

    Column {
        id: body
        x: Math.max(40, (screen.width - width) / 2)
        y: 30
        width: Math.min(1100, screen.width - 80)
        spacing: 0

        Item {
            width: parent.width
            height: Math.max(head.height, addButton.height)
            Column {
                id: head
                width: parent.width - addButton.width - 16
                spacing: 6
                Text {
                    text: "Sources"
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 24; font.weight: Font.Bold; font.letterSpacing: -0.36
                }
                Text {
                    width: parent.width
                    text: "Everything Korvane keeps findable. Add folders or whole drives — right-click any source to make it searchable or share it with AI."
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans; font.pixelSize: 14
                    wrapMode: Text.WordWrap
                }
            }
            CTA {
                id: addButton
                objectName: "addFolderButton"
                anchors.right: parent.right
                title: "Add a folder…"
                icon: "plus"
                small: true
                onClicked: addPicker.open()
            }
        }
        Item { width: 1; height: 6 + 18 }

        Row {
            width: parent.width
            spacing: 12
            readonly property real tile: (width - 24) / 3
            Metric { width: parent.tile; k: "Indexed sources"; v: Format.groupedText(screen.indexed.count); note: "folders & drives"; valueSize: 26 }
            Metric { width: parent.tile; k: "Findable files"; v: Format.groupedText(screen.facts.totalIndexed); note: "across all sources"; valueSize: 26 }
            Metric { width: parent.tile; k: "Index size"; v: screen.facts.dbSizeBytes >= 1 ? Format.byteText(screen.facts.dbSizeBytes) : "—"; note: "local database"; valueSize: 26 }
        }

        SlackFileSyncSection { id: slackSection; width: parent.width }

        DeviceImportSection { width: parent.width}

        SecLabel { objectName: "indexedLabel"; text: "Indexed"; count: Format.groupedText(screen.indexed.count) }
        Text {
            visible: screen.indexed.count === 0
            topPadding: 12; bottomPadding: 12
            text: "Nothing indexed yet. Add a folder above, or index one of the drives below."
            color: Vesperin.fgFaint
            font.family: Vesperin.sans; font.pixelSize: 13
        }
        Flow {
            objectName: "indexedGrid"
            visible: screen.indexed.count > 0
            width: parent.width
            spacing: 14
            Repeater {
                id: indexedCards
                model: screen.indexed
                SourceCard {
                    required root
                    required offline
                    width: screen.cardWidth; isIndexed: true
                }
            }
        }

        Item {
            visible: screen.available.count > 0 || screen.hiddenCount > 0
            width: parent.width
            height: visible ? availLabel.height : 0
            // (The count ends where the other sections' counts do, unless
            // the show-hidden button stands there.)
            SecLabel { id: availLabel; objectName: "availableLabel"; width: parent.width - (showHidden.visible ? showHidden.width + 12 : 0); text: "Available to add"; count: Format.groupedText(screen.available.count) }
            AbstractButton {
                id: showHidden
                objectName: "showHiddenButton"
                Accessible.name: "Show " + Format.groupedText(screen.hiddenCount) + " hidden"
                Accessible.description: ToolTip.text
                visible: screen.hiddenCount >= 1
                anchors.right: parent.right; y: 28
                ToolTip.visible: hovered; ToolTip.text: "Bring back the suggestions you dismissed"
                contentItem: Text {
                    text: "Show " + Format.groupedText(screen.hiddenCount) + " hidden"
                    color: Vesperin.fgMuted
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                }
                onClicked: screen.sources.unhideAllRoots()
            }
        }
        Flow {
            objectName: "availableGrid"
            visible: screen.available.count > 0
            width: parent.width
            spacing: 14
            Repeater {
                id: availableCards
                model: screen.available
                SourceCard {
                    required root
                    width: screen.cardWidth; isIndexed: false
                }
            }
        }
        Item { width: 1; height: 24 }
    }

    // The settings sheet of a Slack workspace, while the Slack state names one.
    Sheet {
        id: slackSheet
        objectName: "slackPickerSheet"
        title: "Slack channels"
        readonly property string teamID: AppState.slack.pickerTeamID
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 620
        height: Math.min(760, (parent ? parent.height : 760) - 24)
        modal: true
        dim: true
        padding: 0
        visible: teamID !== ""
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        // A new showing starts with an empty search.
        onAboutToShow: AppState.slack.pickerChannels.search = ""
        // Dismissal (Escape, a click outside) closes the picker in the state.
        onClosed: if (teamID !== "") AppState.slack.closeSlackPicker()
        // The keys go to the picker as it opens, in its search.
        firstFocus: slackPicker.firstInput
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, Vesperin.dark ? 0.55 : 0.28) }
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180 } }
        exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 140 } }
        background: SoftShadow {
            radius: 14
            blur: 34
            offsetY: 14
            color: Vesperin.dark ? Qt.rgba(0, 0, 0, 0.6) : Qt.rgba(0.08, 0.12, 0.24, 0.22)
        }
        contentItem: SlackChannelPicker {
            id: slackPicker
            slack: AppState.slack
            teamID: slackSheet.teamID
        }
    }

    FolderPicker {
        id: addPicker
        objectName: "addFolderPicker"
        title: "Choose a folder for Korvane to index"
        acceptLabel: "Index This Folder"
        onPicked: (urls) => screen.sources.addFolderAndIndex(urls[0])
    }
}
