// The Transfer mode's configuration: adding to the package, its figures, the
// list of items with their badges, what happens to files not yet searchable,
// whether the index slice travels, and the build button (enabled exactly
// while the package holds something).
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Bundles

Column {
    id: block
    objectName: "transferBlock"
    readonly property BundlesState bundles: AppState.bundles
    readonly property int count: bundles.packageCount
    readonly property int notSearchable: count - bundles.packageEnrichedCount
    signal cancel()
    // The button that starts a build (the sheet hands the keys back to it).
    readonly property alias startButton: build
    spacing: 14

    component FieldTitle: Text {
        color: Vesperin.fgFaint
        font.family: Vesperin.mono
        font.pixelSize: 10
        font.weight: Font.Medium
        font.letterSpacing: 1
    }

    component AddBtn: AbstractButton {
        id: add
        property string symbol
        property string label
        Accessible.name: label
        hoverEnabled: true
        implicitWidth: addRow.implicitWidth + 18
        implicitHeight: addRow.implicitHeight + 10
        background: Rectangle {
            radius: height / 2
            color: add.hovered ? Vesperin.auroraSoft : "transparent"
            border.width: 1
            border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.4)
        }
        contentItem: Item {
            Row {
                id: addRow
                anchors.centerIn: parent
                spacing: 5
                Symbol { anchors.verticalCenter: parent.verticalCenter; name: add.symbol; size: 9; color: Vesperin.aurora }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: add.label
                    color: Vesperin.aurora
                    font.family: Vesperin.mono
                    font.pixelSize: 10
                    font.weight: Font.Medium
                }
            }
        }
    }

    // One of two choices: a checkable button, so that a screen reader hears
    // it as a check box, checked while chosen (a button's own role and
    // states are the ones it reads; a press on the chosen one keeps it).
    component ChoiceChip: AbstractButton {
        id: chip
        property string label
        property bool on
        checkable: true
        autoExclusive: true
        checked: chip.on
        Accessible.name: chip.label
        Accessible.checkable: true
        Accessible.checked: chip.checked
        implicitWidth: chipText.implicitWidth + 22
        implicitHeight: chipText.implicitHeight + 12
        background: Rectangle {
            radius: height / 2
            color: chip.on ? Vesperin.aurora : "transparent"
            border.width: chip.on ? 0 : 1
            border.color: Vesperin.char
        }
        contentItem: Text {
            id: chipText
            text: chip.label
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: chip.on ? Vesperin.vesperin : Vesperin.fgMuted
            font.family: Vesperin.mono
            font.pixelSize: 10
            font.weight: Font.Medium
        }
    }

    // 1. Building the package.
    Column {
        width: parent.width
        spacing: 7
        FieldTitle { text: "BUILD YOUR PACKAGE" }
        Item {
            width: parent.width
            height: addFiles.implicitHeight
            Row {
                spacing: 8
                AddBtn {
                    id: addFiles
                    objectName: "addFiles"
                    symbol: "plus"
                    label: "Add files / folders…"
                    onClicked: block.bundles.addPackageFilesPanel()
                }
                AddBtn {
                    objectName: "addNominated"
                    symbol: "checkmark.seal.fill"
                    label: "From nominated"
                    onClicked: block.bundles.addNominatedToPackage()
                }
                AddBtn {
                    objectName: "addSearch"
                    symbol: "magnifyingglass"
                    label: "From search"
                    onClicked: block.bundles.addSearchResultsToPackage()
                }
            }
            TextButton {
                objectName: "clearPackage"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: block.count > 0
                mono: true
                label: "Clear"
                onClicked: block.bundles.clearPackage()
            }
        }
    }

    // 2. The figures.
    Row {
        spacing: 18
        PackageSummary { label: "Files"; value: Format.groupedText(block.count) }
        PackageSummary { label: "Size"; value: Format.byteText(block.bundles.packageBytes) }
        PackageSummary { label: "Enriched"; value: Format.groupedText(block.bundles.packageEnrichedCount) }
    }

    // 3. The list, or the hint.
    ListView {
        id: list
        objectName: "packageList"
        visible: block.count > 0
        width: parent.width
        height: Math.min(168, contentHeight)
        clip: true
        spacing: 4
        boundsBehavior: Flickable.StopAtBounds
        model: block.bundles.packageItems
        ScrollBar.vertical: ScrollBar { policy: list.contentHeight > 168 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
        delegate: Rectangle {
            id: itemRow
            required property var modelData
            readonly property string badge: modelData.enriched ? "Enriched" : (modelData.fileId === undefined || modelData.fileId === null ? "Not indexed" : "Indexed")
            readonly property string folder: {
                const p = modelData.path;
                const slash = p.lastIndexOf("/");
                return Format.abbreviated(slash > 0 ? p.substring(0, slash) : "/");
            }
            objectName: "packageRow:" + modelData.name
            // Read out by the file's name, with where it is and its state.
            Accessible.role: Accessible.ListItem
            Accessible.name: modelData.name
            Accessible.description: folder + ", " + badge
            width: list.width - 10
            height: 40
            radius: 8
            color: Vesperin.vesperin
            Row {
                x: 10
                width: parent.width - 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 9
                FileChip {
                    id: chip
                    anchors.verticalCenter: parent.verticalCenter
                    ext: itemRow.modelData.ext !== "" ? itemRow.modelData.ext : "?"
                    color: ShellKit.groupColor(itemRow.modelData.group !== "" ? itemRow.modelData.group : undefined)
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - chip.width - sizeLabel.width - pill.width - remove.width - 4 * 9 - 6
                    spacing: 1
                    Text {
                        width: parent.width
                        text: itemRow.modelData.name
                        elide: Text.ElideMiddle
                        color: Vesperin.fg
                        font.family: Vesperin.sans
                        font.pixelSize: 12
                        font.weight: Font.Medium
                    }
                    Text {
                        width: parent.width
                        text: itemRow.folder
                        elide: Text.ElideMiddle
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono
                        font.pixelSize: 9
                        font.weight: Font.Medium
                    }
                }
                Text {
                    id: sizeLabel
                    anchors.verticalCenter: parent.verticalCenter
                    text: Format.byteText(itemRow.modelData.size)
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono
                    font.pixelSize: 9
                    font.weight: Font.Medium
                }
                DotPill {
                    id: pill
                    anchors.verticalCenter: parent.verticalCenter
                    text: itemRow.badge
                    tint: itemRow.badge === "Enriched" ? Vesperin.aurora : (itemRow.badge === "Not indexed" ? Vesperin.solar : Vesperin.sky)
                }
                AbstractButton {
                    id: remove
                    objectName: "removeItem"
                    Accessible.name: "Remove " + itemRow.modelData.name
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    onClicked: block.bundles.removePackageItem(itemRow.modelData.path)
                    contentItem: Symbol { name: "xmark"; size: 9; weight: 2; color: Vesperin.fgMuted }
                    background: Item {}
                }
            }
        }
    }
    Text {
        objectName: "packageHint"
        visible: block.count === 0
        width: parent.width
        topPadding: 18
        bottomPadding: 18
        text: "Add files or folders above. They don't need to be indexed — Korvane handles the rest."
        color: Vesperin.fgMuted
        font.family: Vesperin.mono
        font.pixelSize: 11
        font.weight: Font.Medium
        wrapMode: Text.WordWrap
    }

    // 4. Files not yet searchable.
    Column {
        objectName: "notSearchable"
        visible: block.notSearchable > 0
        width: parent.width
        spacing: 7
        FieldTitle { text: ("Files not yet searchable (" + Format.groupedText(block.notSearchable) + ")").toUpperCase() }
        Row {
            spacing: 8
            ChoiceChip {
                objectName: "enrichFirst"
                label: "Prep for AI first"
                on: block.bundles.packageEnrichFirst
                onClicked: block.bundles.packageEnrichFirst = true
            }
            ChoiceChip {
                objectName: "asIs"
                label: "Include as-is"
                on: !block.bundles.packageEnrichFirst
                onClicked: block.bundles.packageEnrichFirst = false
            }
        }
        Text {
            width: parent.width
            topPadding: 2
            text: block.bundles.packageEnrichFirst ? "Korvane will index + summarise them before packaging, so they arrive fully searchable."
                                                   : "They travel raw — the other computer makes them searchable after import."
            color: Vesperin.fgFaint
            font.family: Vesperin.mono
            font.pixelSize: 9
            font.weight: Font.Medium
            wrapMode: Text.WordWrap
        }
    }

    // 5. The index slice.
    AbstractButton {
        id: includeIndex
        objectName: "includeIndex"
        // A tick box to a screen reader, by its line: checkable, as the
        // button's own role and states are the ones it reads.
        checkable: true
        checked: block.bundles.packageIncludeDB
        Accessible.name: "Include the enriched index (just these files)"
        Accessible.checkable: true
        Accessible.checked: includeIndex.checked
        width: parent.width
        implicitHeight: includeRow.implicitHeight
        onClicked: block.bundles.packageIncludeDB = !block.bundles.packageIncludeDB
        background: Item {}
        contentItem: Item {
            Row {
                id: includeRow
                width: parent.width
                spacing: 8
                Rectangle {
                    width: 16
                    height: 16
                    radius: 4
                    color: block.bundles.packageIncludeDB ? Vesperin.aurora : "transparent"
                    border.width: 1.5
                    border.color: block.bundles.packageIncludeDB ? Vesperin.aurora : Vesperin.charBright
                    Symbol {
                        anchors.centerIn: parent
                        name: "checkmark"
                        size: 8
                        weight: 2.5
                        color: Vesperin.onAccent
                        opacity: block.bundles.packageIncludeDB ? 1 : 0
                    }
                }
                Column {
                    width: parent.width - 24
                    spacing: 1
                    Text {
                        text: "Include the enriched index (just these files)"
                        color: Vesperin.fg
                        font.family: Vesperin.sans
                        font.pixelSize: 12
                    }
                    Text {
                        width: parent.width
                        text: "Summaries, tags & embeddings for the selected files travel with them — nothing else from your library."
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono
                        font.pixelSize: 9
                        font.weight: Font.Medium
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }
    }

    // Why the last build made no bundle (the package is still here).
    Text {
        objectName: "packageError"
        visible: block.bundles.packageError !== ""
        width: parent.width
        text: block.bundles.packageError
        color: Vesperin.signal
        font.family: Vesperin.sans
        font.pixelSize: 12
        wrapMode: Text.Wrap
        // An alert to a screen reader, which says it as it shows.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }

    // 6. Actions.
    Item {
        width: parent.width
        height: build.height
        Row {
            anchors.right: parent.right
            spacing: 10
            TextButton {
                anchors.verticalCenter: parent.verticalCenter
                objectName: "transferCancel"
                label: "Cancel"
                onClicked: block.cancel()
            }
            SheetButton {
                id: build
                objectName: "buildPackage"
                symbol: "shippingbox"
                label: "Choose destination & build"
                enabled: block.count > 0
                onClicked: block.bundles.pickPackageDestinationAndBuild()
            }
        }
    }
}
