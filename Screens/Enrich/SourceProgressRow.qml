// One source on the "Prep for AI" screen: how much of it is searchable, and,
// opened, the file types to make searchable with their counts.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Enrichment
import Korvane.Shell

Rectangle {
    id: row
    required property MakeSearchableView view
    required property string location
    required property string title
    required property bool drive
    required property string countsText
    required property real fraction
    required property bool complete
    required property bool expanded
    required property string footerText
    required property bool canEnrichSelected
    required property TypeChipModel chips

    objectName: "sourceRow:" + location
    width: parent ? parent.width : 600
    implicitHeight: column.implicitHeight + 22
    radius: 11
    color: Vesperin.onyx
    border.width: 1
    border.color: Vesperin.char

    Column {
        id: column
        x: 14; y: 11
        width: row.width - 28
        spacing: 0

        Item {
            width: parent.width
            height: 36
            // The chevron opens the type chooser.
            Item {
                id: chevron
                objectName: "expandButton"
                width: 14; height: parent.height
                Symbol {
                    anchors.centerIn: parent
                    name: row.expanded ? "chevron.down" : "chevron.right"
                    size: 10; weight: 2
                    color: Vesperin.fgMuted
                }
                PressArea {
                    Accessible.name: "Choose which file types to make searchable in " + row.location
                    // Heard pressed while the chooser is open, as a
                    // disclosure button: opening it is otherwise said only by
                    // the chevron turning.
                    Accessible.checkable: true
                    Accessible.checked: row.expanded
                    id: chevronMouse
                    anchors.fill: parent
                    anchors.margins: -6
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onActivated: row.view.toggleExpanded(row.location)
                }
                ToolTip.visible: chevronMouse.containsMouse
                ToolTip.text: "Choose which file types to make searchable"
                ToolTip.delay: 600
                function clicked() { row.view.toggleExpanded(row.location) }
            }
            Rectangle {
                id: tile
                x: chevron.width + 11
                width: 30; height: 36; radius: 6
                color: Vesperin.vesperin
                border.width: 1; border.color: Vesperin.char
                Symbol {
                    anchors.centerIn: parent
                    name: row.complete ? "checkmark.seal.fill" : (row.drive ? "externaldrive.fill" : "folder.fill")
                    size: 13
                    color: row.complete ? Vesperin.aurora : (row.drive ? Vesperin.sky : Vesperin.fgMuted)
                }
            }
            Column {
                x: tile.x + tile.width + 11
                width: parent.width - x - (enrichButton.visible ? enrichButton.width + 11 : 0)
                anchors.verticalCenter: parent.verticalCenter
                spacing: 7
                Item {
                    width: parent.width
                    height: Math.max(titleText.height, counts.height)
                    Text {
                        id: titleText
                        objectName: "sourceTitle"
                        width: parent.width - counts.width - 10
                        text: row.title
                        color: Vesperin.fg
                        font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.Medium
                        elide: Text.ElideRight
                    }
                    Text {
                        id: counts
                        objectName: "sourceCounts"
                        anchors.right: parent.right
                        anchors.baseline: titleText.baseline
                        text: row.countsText
                        color: row.complete ? Vesperin.aurora : Vesperin.fgFaint
                        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                    }
                }
                ProgressTrack {
                    width: parent.width; height: 5
                    fillColor: row.complete ? Vesperin.aurora : Vesperin.sky
                    fillName: "sourceBar"
                    value: row.fraction
                    Accessible.name: "Searchable in " + row.title
                }
            }
            CapsuleButton {
                id: enrichButton
                objectName: "enrichSourceButton"
                visible: !row.complete
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                symbol: ""
                text: "Enrich"
                name: "Enrich " + row.title
                help: "Make all file types in this location searchable"
                onClicked: row.view.enrichSource(row.location)
            }
        }

        // The type chooser.
        Column {
            id: chooser
            objectName: "typeChooser"
            visible: row.expanded
            width: parent.width
            spacing: 10
            Item { width: 1; height: 1 }
            Hairline { width: parent.width }
            Item {
                width: parent.width
                height: 18
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "FILE TYPES TO MAKE SEARCHABLE"
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium; font.letterSpacing: 1
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    TextLink {
                        objectName: "pickAll"
                        text: "All"
                        tint: Vesperin.aurora
                        onClicked: row.view.pickAll(row.location)
                    }
                    TextLink {
                        objectName: "pickNone"
                        text: "None"
                        tint: Vesperin.fgMuted
                        onClicked: row.view.pickNone(row.location)
                    }
                }
            }
            Grid {
                id: grid
                width: parent.width
                readonly property int cols: Math.max(1, Math.floor((width + 8) / (148 + 8)))
                columns: cols
                spacing: 8
                Repeater {
                    model: row.chips
                    delegate: TypeTile {
                        width: (grid.width - 8 * (grid.cols - 1)) / grid.cols
                        onToggled: group => row.view.toggleGroup(row.location, group)
                    }
                }
            }
            Item {
                width: parent.width
                height: selectButton.height
                Text {
                    objectName: "chooserFooter"
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.footerText
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                }
                CTA {
                    id: selectButton
                    objectName: "enrichSelectedButton"
                    anchors.right: parent.right
                    title: "Enrich selected types"
                    icon: "sparkles"
                    small: true
                    disabled: !row.canEnrichSelected
                    onClicked: row.view.enrichSelected(row.location)
                }
            }
        }
    }
}
