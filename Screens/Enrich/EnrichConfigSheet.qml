// "What should Korvane make searchable?": before enrichment starts for a
// source, a folder just indexed or the whole library, the user picks
// everything or some type groups. The choice lives in the enrichment state
// (no group chosen means everything); "Prep for AI" starts the pending
// request with it, every other way out only closes the sheet.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Models
import Korvane.Shell
import Korvane.Enrichment

OverlayCard {
    id: sheet
    readonly property LibraryFacts facts: AppState.facts
    objectName: "enrichConfigSheet"
    title: "What should Korvane make searchable?"
    readonly property EnrichmentState enrichment: AppState.enrichment
    readonly property var chosen: enrichment.enrichTypeGroups
    readonly property bool everything: chosen.length === 0
    // Read again whenever the library's group counts change.
    readonly property var groups: (sheet.facts.groupCounts, sheet.enrichment.enrichableTypeGroups())

    // The backdrop, the close button, "Cancel" and Escape only close it.
    // The card is an overlay item, not a popup: nothing closes it on Escape
    // unless it listens for the key itself, whatever holds the focus.
    function close() { sheet.enrichment.enrichConfigOpen = false; }
    Shortcut {
        sequences: ["Escape"]
        onActivated: sheet.close()
    }

    dim: 0.66
    cardWidth: 480
    radius: 16
    shadowBlur: 40
    shadowOffset: 20
    onBackdropClicked: close()

    // Header: icon tile, title and subtitle, close button.
    Item {
        width: sheet.cardWidth
        height: headerRow.implicitHeight + 40
        Row {
            id: headerRow
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 13
            Rectangle {
                width: 38
                height: 38
                radius: 10
                color: Vesperin.auroraSoft
                border.width: 1
                border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.4)
                Symbol { anchors.centerIn: parent; name: "sparkles"; size: 18; color: Vesperin.aurora }
            }
            Column {
                width: headerRow.width - 38 - 26 - 2 * headerRow.spacing
                spacing: 5
                Text {
                    width: parent.width
                    text: "What should Korvane make searchable?"
                    color: Vesperin.fg
                    font.family: Vesperin.sans
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                Text {
                    width: parent.width
                    text: "On-device summaries, tags & meaning-search. Pick everything, or just the file types you care about."
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    lineHeight: 1.15
                }
            }
            CloseSquare {
                objectName: "sheetClose"
                onClicked: sheet.close()
            }
        }
        Hairline { anchors.bottom: parent.bottom; width: parent.width }
    }

    // Body: the everything row, the divider and the chips; scrolls past 300.
    Flickable {
        id: bodyScroll
        FocusReveal { flickable: bodyScroll }
        objectName: "sheetBody"
        width: sheet.cardWidth
        height: Math.min(300, bodyColumn.implicitHeight + 32)
        contentHeight: bodyColumn.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn; visible: bodyScroll.contentHeight > bodyScroll.height }

        Column {
            id: bodyColumn
            x: 16
            y: 16
            width: bodyScroll.width - 32
            spacing: 10

            // The everything row.
            Rectangle {
                id: everythingRow
                objectName: "everythingRow"
                readonly property bool selected: sheet.everything
                function clicked() { sheet.enrichment.chooseAllEnrichGroups(); }
                width: parent.width
                height: rowContent.implicitHeight + 30
                radius: 12
                color: selected ? Vesperin.auroraSoft : Vesperin.onyx
                border.width: 1
                border.color: selected ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.5)
                                       : Vesperin.char
                Row {
                    id: rowContent
                    x: 15
                    y: 15
                    width: parent.width - 30
                    spacing: 13
                    Item {
                        width: 18
                        height: 19
                        Rectangle {
                            y: 1
                            width: 18
                            height: 18
                            radius: 9
                            color: "transparent"
                            border.width: 2
                            border.color: everythingRow.selected ? Vesperin.aurora : Vesperin.charBright
                            Rectangle {
                                anchors.centerIn: parent
                                visible: everythingRow.selected
                                width: 10
                                height: 10
                                radius: 5
                                color: Vesperin.aurora
                            }
                        }
                    }
                    Column {
                        width: rowContent.width - 18 - rowContent.spacing
                        spacing: 5
                        Text {
                            text: "Enrich everything"
                            color: Vesperin.fg
                            font.family: Vesperin.sans
                            font.pixelSize: 14
                            font.weight: Font.Medium
                        }
                        Text {
                            width: parent.width
                            text: "All enrichable files — PDFs, documents, images, spreadsheets and more."
                            color: Vesperin.fgMuted
                            font.family: Vesperin.sans
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }
                }
                // Everything or the types picked: the one chosen reads as
                // chosen to a screen reader.
                PressArea {
                    Accessible.name: "Enrich everything"
                    Accessible.role: Accessible.RadioButton
                    Accessible.checkable: true
                    Accessible.checked: sheet.everything
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onActivated: everythingRow.clicked()
                }
            }

            // "OR PICK TYPES" and a rule to the edge.
            Item {
                width: parent.width
                height: dividerLabel.implicitHeight + 4
                Text {
                    id: dividerLabel
                    y: 4
                    text: "OR PICK TYPES"
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono
                    font.pixelSize: 9
                    font.weight: Font.Medium
                    font.letterSpacing: 1
                }
                Rectangle {
                    x: dividerLabel.implicitWidth + 8
                    anchors.verticalCenter: dividerLabel.verticalCenter
                    width: parent.width - x
                    height: 1
                    color: Vesperin.char
                }
            }

            // One chip per enrichable group, in columns at least 130 wide.
            Grid {
                id: chipGrid
                objectName: "chipGrid"
                readonly property int columnCount: Math.max(1, Math.floor((width + spacing) / (130 + spacing)))
                readonly property real chipWidth: (width - spacing * (columnCount - 1)) / columnCount
                width: parent.width
                columns: columnCount
                spacing: 8
                Repeater {
                    model: sheet.groups
                    Rectangle {
                        id: chip
                        required property string modelData
                        objectName: "typeChip:" + modelData
                        readonly property bool ticked: sheet.chosen.indexOf(modelData) >= 0
                        readonly property color dotColor: (Vesperin.dark, ShellKit.groupColor(modelData))
                        function clicked() { sheet.enrichment.toggleEnrichGroup(chip.modelData); }
                        width: chipGrid.chipWidth
                        height: chipRow.implicitHeight + 18
                        radius: 9
                        color: ticked ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.06)
                                      : Vesperin.onyx
                        border.width: 1
                        border.color: ticked ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.4)
                                             : Vesperin.char
                        Row {
                            id: chipRow
                            x: 11
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 22
                            spacing: 8
                            Rectangle {
                                width: 15
                                height: 15
                                radius: 4
                                anchors.verticalCenter: parent.verticalCenter
                                color: chip.ticked ? Vesperin.aurora : "transparent"
                                border.width: 1.5
                                border.color: chip.ticked ? Vesperin.aurora : Vesperin.charBright
                                Symbol {
                                    anchors.centerIn: parent
                                    name: "checkmark"
                                    size: 8
                                    weight: 2
                                    color: Vesperin.onAccent
                                    opacity: chip.ticked ? 1 : 0
                                }
                            }
                            Rectangle {
                                objectName: "groupDot"
                                width: 7
                                height: 7
                                radius: 3.5
                                anchors.verticalCenter: parent.verticalCenter
                                color: chip.dotColor
                            }
                            Text {
                                width: chipRow.width - 15 - 7 - 2 * chipRow.spacing
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.modelData
                                color: Vesperin.fg
                                font.family: Vesperin.sans
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                        PressArea {
                            Accessible.name: chip.modelData
                            Accessible.role: Accessible.CheckBox
                            Accessible.checkable: true
                            Accessible.checked: chip.ticked
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onActivated: chip.clicked()
                        }
                    }
                }
            }
        }
    }

    // Footer: the summary, Cancel and "Prep for AI".
    Item {
        width: sheet.cardWidth
        height: footerRow.implicitHeight + 32
        Hairline { width: parent.width }
        Text {
            objectName: "groupsSummary"
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            text: sheet.enrichment.enrichGroupsSummary
            color: Vesperin.fgMuted
            font.family: Vesperin.mono
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        Row {
            id: footerRow
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            CTA {
                objectName: "sheetCancel"
                title: "Cancel"
                ghost: true
                small: true
                onClicked: sheet.close()
            }
            CTA {
                objectName: "sheetConfirm"
                title: "Prep for AI"
                icon: "sparkles"
                small: true
                onClicked: sheet.enrichment.confirmEnrich()
            }
        }
    }
}
