// One source or suggestion on the Sources screen: what it is, how much of it
// is indexed and searchable, whether it is being walked now and when it was
// last refreshed, with its buttons and its context menu.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Models
import Korvane.Enrichment
import Korvane.Scanning
import Korvane.Search
import Korvane.Shell

Rectangle {
    id: card
    readonly property FileActions fileActions: AppState.fileActions
    readonly property LibraryFacts facts: AppState.facts
    readonly property SourcesState sources: AppState.sources
    readonly property EnrichmentState enrichment: AppState.enrichment
    readonly property FindState find: AppState.find
    property var root: ({})
    property bool isIndexed: false
    // The source looks disconnected: its folder's own file system is not
    // there (an unmounted drive, network share or FUSE mount), so its index
    // is kept as it was and it is not walked.
    property bool offline: false

    readonly property string location: root.url ? decodeURIComponent(String(root.url).replace(/^file:\/\//, "")) : (root.path || "")
    readonly property bool refreshingHere: card.sources.refreshingPath !== null && card.sources.refreshingPath === location
    readonly property bool indexingHere: card.sources.indexingFolder !== null && card.sources.indexingFolder === location
    readonly property bool busy: refreshingHere || indexingHere
    readonly property int liveCount: refreshingHere ? card.sources.refreshingCount : (indexingHere ? card.sources.indexPopupCount : 0)
    readonly property bool drive: String(root.icon || "").toLowerCase().indexOf("drive") >= 0
                                  || String(root.meta || "").toLowerCase().indexOf("volume") >= 0
                                  || location.indexOf("/Volumes/") === 0
    readonly property string title: String(root.name || "").indexOf("/") >= 0 ? location.substring(location.lastIndexOf("/") + 1) : (root.name || "")
    readonly property string detail: {
        const meta = String(root.meta || "")
        if (drive && (meta.toLowerCase().indexOf("volume") >= 0 || meta.indexOf("TB") >= 0 || meta.indexOf("GB") >= 0))
            return meta
        return Format.abbreviated(location)
    }
    readonly property int count: card.facts.rootCounts && card.facts.rootCounts[location] ? card.facts.rootCounts[location] : 0
    readonly property int enriched: card.facts.rootEnriched && card.facts.rootEnriched[location] ? card.facts.rootEnriched[location] : 0
    readonly property real bytes: card.facts.rootBytes && card.facts.rootBytes[location] ? card.facts.rootBytes[location] : 0
    readonly property var refreshedAt: card.sources.sourceLastRefreshed ? card.sources.sourceLastRefreshed[location] : undefined

    // "Scanning…", "Scanning · 1,234 files", the disconnected note,
    // "Refreshed 5 min. ago" or nothing.
    function refreshCaption() {
        if (busy)
            return liveCount < 1 ? "Scanning…" : "Scanning · " + Format.countText(liveCount, "file", "files")
        if (offline)
            return "Looks disconnected — its index is kept"
        if (!refreshedAt)
            return ""
        const now = card.sources.sourceClock ? new Date(card.sources.sourceClock).getTime() : Date.now()
        const secs = Math.max(0, (now - new Date(refreshedAt).getTime()) / 1000)
        const units = [[31536000, "yr."], [2592000, "mo."], [604800, "wk."], [86400, "day"], [3600, "hr."], [60, "min."]]
        for (const u of units) {
            if (secs >= u[0]) {
                const n = Math.floor(secs / u[0])
                return "Refreshed " + n + " " + (u[1] === "day" && n !== 1 ? "days" : u[1]) + " ago"
            }
        }
        return "Refreshed " + Math.floor(secs) + " sec. ago"
    }

    objectName: "sourceCard:" + location
    implicitWidth: 280
    // As tall as its content, with room under it for the scanning bar.
    implicitHeight: body.y + body.implicitHeight + 22
    radius: 13
    color: Vesperin.onyx
    border.width: 1
    border.color: isIndexed ? Vesperin.char : Qt.rgba(Vesperin.charBright.r, Vesperin.charBright.g, Vesperin.charBright.b, 0.6)

    Column {
        id: body
        x: 16; y: 16
        width: card.width - 32
        spacing: 0

        Row {
            width: parent.width
            spacing: 11
            Rectangle {
                width: 38; height: 38; radius: 10
                color: Vesperin.vesperin
                border.width: 1; border.color: Vesperin.charBright
                Symbol {
                    anchors.centerIn: parent
                    name: card.drive ? "externaldrive.fill" : "folder.fill"
                    size: 17
                    color: !card.isIndexed ? Vesperin.fgMuted : (card.drive ? Vesperin.sky : Vesperin.aurora)
                }
            }
            Column {
                width: parent.width - 38 - 11 - pill.width - 17
                spacing: 3
                Text {
                    objectName: "sourceTitle"
                    width: parent.width
                    text: card.title
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 14; font.weight: Font.Medium
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: card.detail
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                    // One line, shortened in the middle: a path never breaks
                    // inside a word.
                    elide: Text.ElideMiddle
                }
            }
            DotPill {
                id: pill
                objectName: "statePill"
                visible: card.busy || card.isIndexed
                text: card.busy ? "Scanning" : (card.offline ? "Not connected" : "Indexed")
                tint: card.busy ? Vesperin.solar : (card.offline ? Vesperin.signal : Vesperin.aurora)
                filled: true; dot: true
            }
        }
        Item { width: 1; height: 13 }
        Rectangle { width: parent.width; height: 1; color: Vesperin.char }
        Item { width: 1; height: 13 }

        // Indexed: counts and status line over the two buttons.
        Column {
            visible: card.isIndexed
            width: parent.width
            height: visible ? implicitHeight : 0
            spacing: 8
            Column {
                id: counts
                width: parent.width
                spacing: 3
                Text {
                    objectName: "countLine"
                    width: parent.width
                    textFormat: Text.RichText
                    text: "<span style='font-size:17px;font-weight:700'>" + Format.groupedText(card.count) + "</span>"
                          + "<span style='font-size:11px'> indexed</span>"
                    color: Vesperin.fg
                    font.family: Vesperin.mono
                    wrapMode: Text.Wrap; maximumLineCount: 2
                }
                Text {
                    width: parent.width
                    text: Format.groupedText(card.enriched) + " enriched · " + (card.bytes >= 1 ? Format.byteText(card.bytes) : "—")
                    color: Vesperin.fgMuted
                    font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                    wrapMode: Text.Wrap; maximumLineCount: 2
                }
                Row {
                    spacing: 5
                    visible: statusText.text !== ""
                    Rectangle { visible: card.busy; width: 4; height: 4; radius: 2; color: Vesperin.solar; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        id: statusText
                        objectName: "statusLine"
                        text: card.refreshCaption()
                        color: card.busy ? Vesperin.solar : (card.offline ? Vesperin.signal : Vesperin.fgFaint)
                        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                    }
                }
            }
            Row {
                id: actions
                x: parent.width - width
                spacing: 8
                // A screen reader hears which source each button acts on:
                // every card has the same buttons.
                CTA { id: browseButton; title: "Browse"; Accessible.name: "Browse " + card.title; ghost: true; small: true; onClicked: card.find.openSourceInBrowse(card.location) }
                CTA { title: "Enrich"; Accessible.name: "Enrich " + card.title; icon: "sparkles"; small: true; onClicked: card.enrichment.requestEnrich(card.location) }
            }
        }

        // Not indexed: a line and one button.
        Item {
            visible: !card.isIndexed
            width: parent.width
            height: visible ? suggestButton.height : 0
            Text {
                objectName: "statusLine"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - suggestButton.width - 10
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: card.drive ? (card.busy ? "Indexing…" : "Pick folders or the whole drive") : "Not indexed"
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
            }
            CTA {
                id: suggestButton
                objectName: "suggestButton"
                anchors.right: parent.right
                small: true
                title: card.drive ? "Choose folders…" : (card.busy ? "Indexing…" : "Index")
                Accessible.name: card.drive ? "Choose folders in " + card.title + "…" : title + " " + card.title
                icon: card.drive ? "folder.badge.plus" : (card.busy ? "" : "plus")
                disabled: card.busy || card.sources.indexingFolder !== null
                onClicked: card.drive ? folderPicker.open() : card.sources.indexFolder(card.location, true)
            }
        }
    }

    QueryProgressBar {
        objectName: "sourceCardProgress"
        visible: card.busy
        active: card.busy
        Accessible.name: "Indexing " + card.title
        x: 14; width: card.width - 28
        anchors.bottom: parent.bottom; anchors.bottomMargin: 7
    }

    // The hide button of an idle suggestion.
    AbstractButton {
        id: hideButton
        visible: !card.isIndexed && !card.busy
        width: 20; height: 20
        anchors.top: parent.top; anchors.right: parent.right; anchors.margins: 7
        ToolTip.visible: hovered; ToolTip.text: "Hide this suggestion"
        Accessible.name: "Hide " + card.title
        Accessible.description: "Hide this suggestion"
        background: Rectangle { radius: 10; color: Qt.rgba(Vesperin.vesperin.r, Vesperin.vesperin.g, Vesperin.vesperin.b, 0.8); border.width: 1; border.color: Vesperin.char }
        contentItem: Symbol { name: "xmark"; size: 9; color: Vesperin.fgFaint }
        onClicked: card.sources.hideRoot(card.location)
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: menu.popup()
    }
    // From the keyboard: the Menu key, or Shift+F10, on any of the card's
    // buttons opens the same menu under that button.
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Menu && !(event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)))
            return
        const at = card.Window.activeFocusItem
        if (at)
            menu.popup(at, 0, at.height + 2)
        else
            menu.popup()
        event.accepted = true
    }

    // The keys to the card's first button that can act (Browse, or Index /
    // Choose folders…, else the hide button), ringed; false when none can.
    function takeKeys(): bool {
        for (const b of [browseButton, suggestButton, hideButton]) {
            if (b.visible && b.activeFocusOnTab) {
                b.forceActiveFocus(Qt.TabFocusReason);
                return true;
            }
        }
        return false;
    }

    // Library health narrowed to this source, and the folder-archive sheet.
    readonly property bool canOptimise: !!AppState.cleanup
    readonly property bool canArchive: !!AppState.compression

    // Asks first, naming how many files (folders not counted) the source shares.
    function shareWithAI() {
        shareConfirm.files = AppState.access.sourceFileCount(card.location)
        shareConfirm.open()
    }

    BarMenu {
        id: menu
        objectName: "sourceMenu"
        name: "Actions for " + card.title
        // As wide as its longest entry, so no title is cut short.
        width: {
            let widest = 0
            let padding = 0
            for (let i = 0; i < count; ++i) {
                const entry = itemAt(i)
                if (!entry || !entry.visible)
                    continue
                widest = Math.max(widest, entry.contentItem.implicitWidth)
                padding = Math.max(padding, entry.leftPadding + entry.rightPadding)
            }
            return Math.max(200, widest + padding + leftPadding + rightPadding)
        }
        MenuEntry { title: "Browse"; symbol: "square.grid.2x2"; onTriggered: card.find.openSourceInBrowse(card.location) }
        MenuEntry { title: "Prep for AI"; symbol: "sparkles"; onTriggered: card.enrichment.requestEnrich(card.location) }
        MenuEntry { objectName: "shareWithAI"; title: "Share with AI"; symbol: "point.3.connected.trianglepath.dotted"; onTriggered: card.shareWithAI() }
        MenuSeparator { visible: card.isIndexed && (card.canOptimise || card.canArchive); height: visible ? implicitHeight : 0 }
        MenuEntry { objectName: "optimiseSource"; title: "Clean up / Optimise"; symbol: "wand.and.stars"; visible: card.isIndexed && card.canOptimise; height: visible ? implicitHeight : 0; onTriggered: AppState.cleanup.optimiseSource(card.location) }
        MenuEntry { objectName: "archiveSource"; title: "Add to Glacier Archive…"; symbol: "snowflake"; visible: card.isIndexed && card.canArchive; height: visible ? implicitHeight : 0; onTriggered: AppState.compression.openArchiveSheet(card.location) }
        MenuSeparator {}
        MenuEntry { title: "Choose folders to index…"; symbol: "folder.badge.plus"; visible: card.drive; height: visible ? implicitHeight : 0; onTriggered: folderPicker.open() }
        MenuEntry { title: "Index entire drive"; symbol: "externaldrive.badge.plus"; visible: card.drive && !card.isIndexed; height: visible ? implicitHeight : 0; onTriggered: card.sources.indexFolder(card.location, true) }
        MenuEntry { title: card.isIndexed ? "Re-scan" : "Index now"; symbol: "arrow.clockwise"; onTriggered: card.sources.indexFolder(card.location, true) }
        MenuEntry { objectName: "showInFiles"; title: "Show in Files"; symbol: "folder"; onTriggered: card.fileActions.showInFiles(card.location) }
        MenuSeparator {}
        MenuEntry { title: "Remove from sources (keep results)"; symbol: "minus.circle"; visible: card.isIndexed; height: visible ? implicitHeight : 0; onTriggered: card.sources.sourceRemove(card.location, false) }
        MenuEntry { title: "Remove & delete index data"; symbol: "trash"; destructive: true; visible: card.isIndexed; height: visible ? implicitHeight : 0; onTriggered: card.sources.sourceRemove(card.location, true) }
        MenuEntry { title: "Hide from this list"; symbol: "eye.slash"; visible: !card.isIndexed; height: visible ? implicitHeight : 0; onTriggered: card.sources.hideRoot(card.location) }
    }

    // Sharing a whole source with outside assistants asks first, as the
    // app's other questions do: a card over the dimmed window, "Share" on
    // the right with the keys on it, "Cancel" beside it. Escape, a click
    // outside and "Cancel" share nothing.
    Sheet {
        id: shareConfirm
        objectName: "shareConfirm"
        property int files: 0
        title: "Share with AI"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(440, (parent ? parent.width : 440) - 32)
        modal: true
        dim: true
        padding: 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        firstFocus: shareButton
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, Vesperin.dark ? 0.55 : 0.28) }
        background: Item {}

        function share() {
            shareConfirm.close()
            AppState.access.sourceShare(card.location)
        }

        contentItem: QuestionCard {
            title: shareConfirm.title
            icon: "sparkles"

            Text {
                objectName: "shareQuestion"
                width: parent.width
                wrapMode: Text.WordWrap
                text: "Share " + Format.groupedText(shareConfirm.files) + (shareConfirm.files === 1 ? " file" : " files")
                      + " of “" + card.title + "” with AI assistants?"
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 13
            }

            // "Share", the confirming button, first: it sits on the right.
            buttons: [
                CTA {
                    id: shareButton
                    objectName: "shareConfirmShare"
                    title: "Share"
                    small: true
                    onClicked: shareConfirm.share()
                },
                CTA {
                    objectName: "shareConfirmCancel"
                    title: "Cancel"
                    ghost: true
                    small: true
                    onClicked: shareConfirm.close()
                }
            ]
        }
    }

    FoldersPicker {
        id: folderPicker
        title: "Choose specific folders inside this drive to index (faster than the whole drive)"
        acceptLabel: "Index"
        createFolders: false
        startFolder: card.location
        onPicked: (urls) => card.sources.chooseFoldersIn(urls)
    }
}
