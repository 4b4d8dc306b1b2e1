// The centre column of Search: the heading and the search box, then either
// the recent searches (no query) or the results with their status line and
// mode pills. The list itself scrolls and makes only the cards near the view.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Files
import Korvane.Models
import Korvane.Search
import Korvane.Enrichment
import Korvane.Shell

Item {
    id: centre
    readonly property LibraryFacts facts: AppState.facts
    objectName: "findCentre"
    required property var screen
    readonly property FindState find: AppState.find
    readonly property EnrichmentState enrichment: AppState.enrichment
    readonly property bool querying: find.searchText !== ""
    // The width the selection panel takes beside the list, when it shows.
    property real panelWidth: 0
    // The column: at most 760 wide, with 34 on each side, placed as it would
    // be without the panel; the panel only narrows it from the right, so
    // the rows' ticks do not move when the first one is ticked.
    readonly property real columnX: (width + panelWidth - Math.min(760, width + panelWidth - 68)) / 2
    readonly property real columnWidth: Math.max(0, Math.min(760, width + panelWidth - 68, width - columnX - 34))

    readonly property string modeLabel: {
        if (find.aiThinking)
            return "Thinking…";
        if (find.searchMode === "semantic")
            return "Matching by meaning";
        if (find.searchMode === "ai")
            return "Searching enrichment";
        return centre.facts.hasEmbeddings ? "Names, content & meaning" : "Matching names & content";
    }

    // The selected result's row, -1 with none.
    function selectedRow() {
        const id = centre.find.selectedFileID;
        return centre.find.results.rowOf(id === null ? -1 : id);
    }

    // The selected result's menu, beside its card; false with no selection.
    function openMenuForSelection() {
        const row = centre.querying ? centre.selectedRow() : -1;
        if (row < 0)
            return false;
        pages.ensureShown(row);
        list.positionViewAtIndex(row, ListView.Contain);
        const card = list.itemAtIndex(row) as ResultCard;
        if (card === null)
            return false;
        actionsMenu.openFor(card.file, card, 24, card.height / 2);
        return true;
    }

    // The list shows the results a page of 100 at a time: the next page
    // joins when one of the last 20 shown rows comes into view.
    PagedRows {
        id: pages
        source: centre.find.results
        pageSize: centre.screen.searchPageSize
    }

    Connections {
        target: centre.find
        // The single selection stays in view as the arrows move it, also
        // past the pages shown so far.
        function onSelectedFileIDChanged() {
            const row = centre.selectedRow();
            if (row >= 0 && centre.querying) {
                pages.ensureShown(row);
                list.currentIndex = row;
                list.positionViewAtIndex(row, ListView.Contain);
            }
        }
        // A new query text starts again from the first page; typing while
        // no rows are shown changes nothing.
        function onSearchTextChanged() {
            if (list.visible && list.count > 0)
                pages.resetPages();
        }
    }

    // The heading, the box and what stands under it stay in place; the
    // results scroll below them.
    Item {
        id: head
        width: centre.width
        height: headColumn.height
        Column {
            id: headColumn
            x: centre.columnX
            width: centre.columnWidth
            spacing: 0

            Column {
                width: parent.width
                spacing: 8
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Find anything on your computer"
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 24; font.weight: Font.Bold; font.letterSpacing: -0.36
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Type what you remember — a name, a topic, a project. Korvane figures out the rest."
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans; font.pixelSize: 13
                }
            }
            Item { width: 1; height: 22 }
            SearchBox {
                width: parent.width
                screen: centre.screen
            }
            RecentSearches {
                visible: !centre.querying
                width: parent.width
            }
            // The status line: what the search matches on, the count, the mode pills.
            Item {
                visible: centre.querying
                width: parent.width
                height: visible ? statusRow.implicitHeight + 32 : 0
                RowLayout {
                    id: statusRow
                    y: 16
                    width: parent.width
                    spacing: 10
                    Rectangle { width: 6; height: 6; radius: 3; color: Vesperin.aurora }
                    Text {
                        objectName: "findModeLabel"
                        Layout.leftMargin: -3
                        text: centre.modeLabel
                        color: Vesperin.aurora
                        font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                    }
                    Text {
                        objectName: "findResultCount"
                        text: centre.find.resultStatus
                        // How many were found, read out as it changes.
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                    }
                    Item { Layout.fillWidth: true }
                    Rectangle {
                        implicitWidth: pills.implicitWidth
                        implicitHeight: pills.implicitHeight
                        radius: 7
                        color: "transparent"
                        clip: true
                        // One radio group to the keys: the arrows choose
                        // among the pills and never reach the results.
                        Row {
                            id: pills
                            ModePill { tabIndex: 0; text: "Smart"; mode: "precise" }
                            ModePill { tabIndex: 1; text: "Meaning"; mode: "semantic" }
                            ModePill { tabIndex: 2; text: "Enrichment"; mode: "ai" }
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 7
                            color: "transparent"
                            border.color: Vesperin.char
                            border.width: 1
                        }
                    }
                }
            }
            // A search by meaning that could not run says so above its
            // results, which match names and content instead.
            Text {
                objectName: "findMeaningNote"
                visible: centre.querying && centre.find.meaningNote !== ""
                width: parent.width
                bottomPadding: 12
                wrapMode: Text.WordWrap
                text: centre.find.meaningNote
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 13
            }
            Text {
                id: noMatches
                objectName: "findNoMatches"
                visible: centre.querying && list.count === 0
                width: parent.width
                topPadding: 44
                bottomPadding: 44
                horizontalAlignment: Text.AlignHCenter
                // Nothing found in an index that can't be read is no answer.
                text: centre.facts.indexDamaged ? "The index can't be read: its file is damaged, so no file can be found. Rebuild it from Home."
                                                : "No matches. Try fewer or different words."
                wrapMode: Text.WordWrap
                color: Vesperin.fgFaint
                font.family: Vesperin.sans; font.pixelSize: 14
                // What is not searched yet: recounted whenever the text shows
                // and whenever reading starts or stops.
                onVisibleChanged: if (visible) centre.enrichment.countWaitingContents()
                Connections {
                    target: centre.enrichment
                    function onEnrichRunningChanged() { if (noMatches.visible) centre.enrichment.countWaitingContents() }
                    function onBgRunningChanged() { if (noMatches.visible) centre.enrichment.countWaitingContents() }
                }
            }
            // Words inside files are found only once their contents were read.
            Column {
                objectName: "findContentsWaiting"
                visible: noMatches.visible && centre.enrichment.contentsWaiting > 0 && !centre.facts.indexDamaged
                width: parent.width
                spacing: 12
                bottomPadding: 44
                Text {
                    objectName: "findContentsWaitingText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    readonly property int waiting: centre.enrichment.contentsWaiting
                    text: "The contents of " + Format.groupedText(waiting) + (waiting === 1 ? " file is" : " files are")
                          + " still waiting to be read, so words inside " + (waiting === 1 ? "it" : "them")
                          + " are not found yet."
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans; font.pixelSize: 13
                }
                CTA {
                    objectName: "findReadContentsNow"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !centre.enrichment.enrichRunning && !centre.enrichment.bgRunning
                    title: "Read them now"
                    icon: "text.magnifyingglass"
                    small: true
                    onClicked: centre.enrichment.readWaitingContentsNow()
                }
                Text {
                    width: parent.width
                    visible: centre.enrichment.enrichRunning || centre.enrichment.bgRunning
                    horizontalAlignment: Text.AlignHCenter
                    text: "Reading them now…"
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 11
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "resultsList"
        Accessible.role: Accessible.List
        Accessible.name: "Results"
        anchors.top: head.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: centre.querying
        clip: true
        spacing: 8
        bottomMargin: 44
        boundsBehavior: Flickable.StopAtBounds
        // Cards that scroll away are used again for the rows that come in.
        reuseItems: true
        model: centre.querying ? pages : null
        // The selected row is the list's current item (its one Tab stop),
        // also when the rows come again for the same selection.
        RovingCurrent { view: list; selectedRow: () => centre.selectedRow() }
        // Up, Down, Return and Escape reach the screen's handler, which
        // moves and opens the selected row.
        Keys.onPressed: event => centre.screen.handleKey(event)

        delegate: ResultCard {
            x: centre.columnX
            width: centre.columnWidth
            screen: centre.screen
            onPicked: list.forceActiveFocus()
            fileMenu: actionsMenu
            // Rows are made (or recycled) as they come near the view.
            Component.onCompleted: pages.rowShown(index)
            ListView.onReused: pages.rowShown(index)
        }
    }

    FileActionsMenu {
        id: actionsMenu
    }

    // The pills' modes, in their order.
    readonly property list<string> pillModes: ["precise", "semantic", "ai"]
    // A pill chosen, by a click or the keys, also the one already chosen:
    // the mode, then the query again in it.
    function chooseMode(mode: string) {
        centre.find.setMode(mode);
        if (centre.find.searchText !== "")
            centre.find.submitSearch();
    }

    component ModePill: RadioChoice {
        id: pill
        property string text
        property string mode
        readonly property bool selected: centre.find.searchMode === mode
        chosen: selected
        Accessible.name: text
        onChose: i => centre.chooseMode(centre.pillModes[i])
        objectName: "modePill:" + mode
        // Whole pixels, so that the pills after it (and its ring) sit on them.
        implicitWidth: Math.ceil(label.implicitWidth) + 20
        implicitHeight: Math.ceil(label.implicitHeight) + 10
        color: selected ? Vesperin.onyx : "transparent"
        Text {
            id: label
            anchors.centerIn: parent
            text: pill.text
            color: pill.selected ? Vesperin.aurora : Vesperin.fgMuted
            font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: pill.activated()
        }
    }
}
