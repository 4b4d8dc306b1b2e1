// The files the document is drawn from: the files opened to AI assistants
// ("MCP Enabled", filtered by name) and a search of the whole index ("Find
// files", by text and type), where a click adds or takes out a file; then
// the document's sources. The link adds a whole folder.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel
import Korvane.Insights

Item {
    id: section
    objectName: "studioSourcesSection"
    required property StudioState studio
    required property StudioSidebarModel side

    implicitHeight: column.implicitHeight + 20

    Column {
        id: column
        x: 12; y: 10
        width: parent.width - 24
        spacing: 6

        Item {
            width: parent.width
            height: Math.max(sourcesLabel.implicitHeight, folderLink.implicitHeight)
            StudioMiniHeader { id: sourcesLabel; title: "Source files (optional)"; anchors.verticalCenter: parent.verticalCenter }
            StudioHeaderLink {
                id: folderLink
                objectName: "studioAddFolder"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                symbol: "folder.badge.plus"
                word: "Folder"
                help: "Add every supported document and image in a folder as source material"
                onClicked: section.studio.addFolder()
            }
        }
        Text {
            text: "drop images or folders anywhere to add them"
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 8; font.weight: Font.Medium
        }

        // The two tabs.
        SegmentTabs {
            id: tabs
            width: parent.width
            Accessible.name: "Source files"
            tabs: [
                { key: "enabled", title: "MCP Enabled", icon: "point.3.connected.trianglepath.dotted" },
                { key: "search", title: "Find files", icon: "magnifyingglass" }
            ]
            current: section.side.srcTab
            namePrefix: "studioTab:"
            symbolSize: 9
            tabPadding: 12
            onChose: key => section.side.setTab(key)
        }

        // "MCP Enabled": the shared files, filtered by name.
        Column {
            objectName: "studioEnabledPane"
            visible: section.side.srcTab === "enabled"
            width: parent.width
            spacing: 6
            StudioSearchField {
                objectName: "studioFilter"
                width: parent.width
                prompt: "Filter MCP-enabled files…"
                text: section.side.filter
                onEdited: text => section.side.filter = text
            }
            ListView {
                id: sharedList
                objectName: "studioSharedList"
                visible: section.side.shared.count > 0
                width: parent.width
                height: Math.min(170, contentHeight)
                clip: true
                spacing: 2
                model: section.side.shared
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: StudioResultRow {
                    width: ListView.view.width
                    side: section.side
                }
            }
            Text {
                objectName: "studioSharedEmpty"
                visible: section.side.shared.count === 0
                width: parent.width
                text: section.side.sharedEmptyText
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 11
                lineHeight: 1.2
                wrapMode: Text.Wrap
            }
        }

        // "Find files": the whole index by text and type.
        Column {
            objectName: "studioSearchPane"
            visible: section.side.srcTab === "search"
            width: parent.width
            spacing: 6
            StudioSearchField {
                objectName: "studioQuery"
                width: parent.width
                prompt: "Search the whole index…"
                text: section.side.query
                onEdited: text => section.side.query = text
            }
            TypeFilterStrip {
                x: -12
                width: parent.width + 24
                height: implicitHeight
                chips: section.side.typeChips
                onChosen: key => section.side.searchGroup = key
            }
            ListView {
                objectName: "studioResults"
                visible: section.side.results.count > 0
                width: parent.width
                height: Math.min(170, contentHeight)
                clip: true
                spacing: 2
                model: section.side.results
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: StudioResultRow {
                    width: ListView.view.width
                    side: section.side
                }
            }
            Text {
                objectName: "studioNoMatch"
                visible: section.side.results.count === 0 && !section.side.searchIdle
                width: parent.width
                text: section.side.noMatchText
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 11
                wrapMode: Text.Wrap
            }
        }

        // The document's sources.
        ListView {
            objectName: "studioSourceList"
            visible: section.studio.sources.count > 0
            width: parent.width
            height: Math.min(110, contentHeight)
            clip: true
            spacing: 2
            model: section.studio.sources
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: StudioSourceRow {
                width: ListView.view.width
                side: section.side
            }
        }
        Text {
            objectName: "studioSourcesNote"
            visible: section.studio.sources.count === 0 && section.side.sourcesNote
            width: parent.width
            text: "The document's content is drawn from these files — their locations, summaries and text go to the model."
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
            lineHeight: 1.2
            wrapMode: Text.Wrap
        }
    }
}
