// The Insights screen's left column: the shared files ("MCP Enabled"), where
// files are picked for analysis or stop being shared, and the whole-index
// search ("Find files"), where one click shares a file and picks it. The bar
// between says what the analysis covers.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Rectangle {
    id: sidebar
    objectName: "insightsSidebar"
    readonly property InsightsState insights: AppState.insights
    readonly property alias model: side

    width: 296
    color: Vesperin.rail

    InsightsSidebarModel {
        id: side
        insights: sidebar.insights
    }

    Column {
        id: top
        width: parent.width

        // The tab strip.
        SegmentTabs {
            id: tabs
            x: 10
            width: parent.width - 20
            topPadding: 10; bottomPadding: 10
            Accessible.name: "Source files"
            tabs: [
                { key: "enabled", title: "MCP Enabled", icon: "point.3.connected.trianglepath.dotted" },
                { key: "search", title: "Find files", icon: "magnifyingglass" }
            ]
            current: side.tab
            namePrefix: "insightsTab:"
            onChose: key => side.setTab(key)
        }
        Hairline { width: parent.width }

        // The selection bar.
        Item {
            width: parent.width
            height: barRow.implicitHeight + 16
            Row {
                id: barRow
                x: 12; y: 8
                width: parent.width - 24
                spacing: 8
                Rectangle {
                    width: 5; height: 5; radius: 2.5
                    color: side.picked > 0 ? Vesperin.aurora : Vesperin.fgFaint
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    id: selectionText
                    objectName: "insightsSelectionText"
                    width: barRow.width - 13 - (clearPicks.visible ? clearPicks.width + 12 : 4)
                    text: side.selectionText
                    color: side.picked > 0 ? Vesperin.aurora : Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    anchors.verticalCenter: parent.verticalCenter
                }
                AbstractButton {
                    id: clearPicks
                    objectName: "insightsClearPicks"
                    Accessible.name: "Clear"
                    Accessible.description: ToolTip.text
                    visible: side.picked > 0
                    anchors.verticalCenter: parent.verticalCenter
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.text: "Analyze every MCP-enabled file again"
                    background: Item {}
                    contentItem: Text {
                        text: "Clear"
                        color: Vesperin.fgMuted
                        font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                    }
                    onClicked: side.clearPicks()
                }
            }
        }
        Hairline { width: parent.width }
    }

    // The MCP Enabled pane.
    Item {
        id: enabledPane
        objectName: "insightsEnabledPane"
        visible: side.tab === "enabled"
        anchors.top: top.bottom; anchors.bottom: parent.bottom
        width: parent.width

        SidebarField {
            id: filterField
            objectName: "insightsFilter"
            width: parent.width
            prompt: "Filter MCP-enabled files…"
            text: side.filter
            onEdited: text => side.filter = text
        }
        // Under the list (not its footer: a list makes its footer outside
        // this file's context).
        Text {
            id: capNote
            objectName: "insightsCapNote"
            visible: side.sharedCapped
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            x: 12; topPadding: 8
            width: parent.width - 24
            text: "Showing the first 800 — use the filter to narrow down"
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
            wrapMode: Text.Wrap
        }
        ListView {
            id: sharedList
            objectName: "insightsSharedList"
            anchors.top: filterField.bottom; anchors.bottom: parent.bottom
            anchors.bottomMargin: capNote.visible ? capNote.height + 16 : 0
            width: parent.width
            clip: true
            spacing: 2
            topMargin: 6; bottomMargin: 6
            visible: side.shared.count > 0
            model: side.shared
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: SidebarFileRow {
                required property var file
                required property bool selected
                required property double size
                width: ListView.view.width
                objectName: "sharedRow:" + file.name
                entry: file
                picked: selected
                sharedRow: true
                detail: Format.byteText(size)
                help: file.path
                onClicked: side.toggle(file.row)
                onRevoke: side.revoke(file.row)
            }
        }
        Column {
            id: enabledEmpty
            objectName: "insightsEnabledEmpty"
            visible: side.shared.count === 0
            anchors.top: filterField.bottom
            x: 12; topPadding: 12
            width: parent.width - 24
            spacing: 10
            Text {
                objectName: "insightsEnabledEmptyText"
                width: parent.width
                text: side.sharedTotal > 0 ? "No files match that filter."
                                           : "No files have AI access yet — add them from Find files, or on the AI access screen."
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 11
                lineHeight: 1.2
                wrapMode: Text.Wrap
            }
            CTA {
                objectName: "insightsOpenAccess"
                visible: side.sharedTotal === 0
                title: "Open AI access"
                icon: "point.3.connected.trianglepath.dotted"
                ghost: true; small: true
                onClicked: AppState.shell.goScreen("access")
            }
        }
    }

    // The Find files pane.
    Item {
        id: searchPane
        objectName: "insightsSearchPane"
        visible: side.tab === "search"
        onVisibleChanged: side.setSearchShown(visible)
        anchors.top: top.bottom; anchors.bottom: parent.bottom
        width: parent.width

        SidebarField {
            id: queryField
            objectName: "insightsQuery"
            width: parent.width
            prompt: "Search the whole index…"
            text: side.query
            onEdited: text => side.query = text
        }
        TypeFilterStrip {
            id: typeStrip
            anchors.top: queryField.bottom
            width: parent.width
            height: implicitHeight
            chips: side.typeChips
            onChosen: key => side.searchGroup = key
        }
        Item {
            id: stripGap
            anchors.top: typeStrip.bottom
            height: 8
        }
        ListView {
            id: resultList
            objectName: "insightsResults"
            anchors.top: stripGap.bottom; anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            spacing: 2
            topMargin: 6; bottomMargin: 6
            visible: !side.searchIdle && side.results.count > 0
            model: side.results
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: SidebarFileRow {
                required property var file
                required property bool selected
                required property string path
                width: ListView.view.width
                objectName: "resultRow:" + file.name
                entry: file
                picked: selected
                sharedRow: false
                detail: side.folderOf(path)
                help: selected ? "Picked for analysis — click to unpick" : "Give AI access and pick for analysis"
                onClicked: side.choose(file.row)
            }
        }
        Text {
            objectName: "insightsSearchText"
            visible: side.searchIdle || side.results.count === 0
            anchors.top: stripGap.bottom
            x: 12; topPadding: 18
            width: parent.width - 24
            text: side.searchIdle
                  ? "Search every indexed file — even ones not yet AI-ready — and give them AI access. They join the MCP Enabled list and are picked for analysis; their content is read on the fly when you ask. Pick a type chip to browse by kind."
                  : side.noMatchText
            color: Vesperin.fgMuted
            font.family: Vesperin.sans; font.pixelSize: 11
            lineHeight: 1.2
            wrapMode: Text.Wrap
        }
    }
}
