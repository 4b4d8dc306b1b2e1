// The Package & transfer sheet: a header, the mode picker (Transfer, Migrate,
// Import) and the block of the chosen mode. Transfer and Migrate show the
// progress block while a bundle is written and until its result is cleared.
// The sheet only shows the published bundle state and calls its operations.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Korvane.Theme
import Korvane.Models
import Korvane.Shell
import Korvane.Bundles

Rectangle {
    id: sheet
    readonly property LibraryFacts facts: AppState.facts
    objectName: "packageTransferSheet"
    readonly property BundlesState bundles: AppState.bundles
    readonly property var modes: ["Transfer", "Migrate", "Import"]
    // 0 transfer, 1 migrate, 2 import; taken from packageTab when shown.
    property int mode: 0
    readonly property bool showsProgress: mode !== 2 && (bundles.packaging || bundles.packageResultPath !== "")

    implicitWidth: 480
    implicitHeight: column.implicitHeight + 48
    width: 480
    height: implicitHeight
    color: Vesperin.onyx
    radius: 12
    clip: true

    Component.onCompleted: {
        const tab = bundles.packageTab;
        if (tab >= 0 && tab <= 2)
            mode = tab;
        // A bundle finished (or failed) in the other mode since the sheet
        // last showed is that mode's result, not this one's: this mode opens
        // on its own block. Opened on the mode it was made in, it shows.
        if (!bundles.packaging && mode !== bundles.packageRunTab) {
            bundles.packageResultPath = "";
            bundles.packageError = "";
        }
    }

    function close() { bundles.packageOpen = false; }

    // A build or an export started from its button gives way to the progress
    // block, and the keys on that button would be left on the sheet's frame:
    // as the work ends they go on to "Done" beside the new bundle, or back to
    // the button when no bundle was made (its reason is then said above it),
    // ringed when the keyboard had brought them to the button.
    property T.Control keysStarter: null
    property int keysStarterReason: Qt.OtherFocusReason
    readonly property Item keysAt: Window.window ? Window.window.activeFocusItem : null
    onKeysAtChanged: {
        const at = sheet.keysAt;
        if (at === config.startButton || at === exportButton) {
            sheet.keysStarter = at as T.Control;
            sheet.keysStarterReason = (at as T.Control).focusReason;
        } else if (at && keyFocus.holds(sheet)) {
            sheet.keysStarter = null;
        }
    }
    KeyFocus { id: keyFocus }
    function keysAfterRun() {
        const from = sheet.keysStarter;
        const at = sheet.keysAt;
        // Not when they have gone on meanwhile to another control shown in the sheet.
        if (!from || sheet.bundles.packaging || (at && at !== from && at.visible && keyFocus.holds(sheet)))
            return;
        sheet.keysStarter = null;
        const to = progress.visible && progress.doneButton.visible ? progress.doneButton : from;
        if (to.visible && to.enabled)
            to.forceActiveFocus(sheet.keysStarterReason);
    }
    Connections {
        target: sheet.bundles
        function onPackagingChanged() {
            if (!sheet.bundles.packaging)
                Qt.callLater(sheet.keysAfterRun);
        }
    }
    function choose(index) {
        mode = index;
        bundles.packageResultPath = "";
        bundles.packageError = "";
        bundles.importResult = "";
    }

    component Prose: Text {
        width: parent ? parent.width : 0
        textFormat: Text.StyledText
        color: Vesperin.fgMuted
        font.family: Vesperin.sans
        font.pixelSize: 12
        wrapMode: Text.WordWrap
        lineHeight: 1.15
    }

    Column {
        id: column
        x: 24
        y: 24
        width: sheet.width - 48
        spacing: 18

        Column {
            width: parent.width
            spacing: 4
            Text {
                text: "Package & transfer"
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            Text {
                width: parent.width
                text: "Move files and their intelligence between computers — the enriched index travels with them."
                color: Vesperin.fgMuted
                font.family: Vesperin.sans
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
        }

        // The mode picker.
        Rectangle {
            objectName: "modePicker"
            width: parent.width
            height: 30
            radius: 7
            color: Vesperin.vesperin
            border.width: 1
            border.color: Vesperin.char
            Row {
                anchors.fill: parent
                anchors.margins: 1
                // The sheet's modes read as tabs, the chosen one selected; to
                // the keys they are one stop (see PageTab).
                Accessible.role: Accessible.PageTabList
                Accessible.name: "Mode"
                Repeater {
                    model: sheet.modes
                    delegate: PageTab {
                        id: segment
                        required property int index
                        required property string modelData
                        objectName: "mode:" + modelData
                        tabIndex: index
                        chosen: sheet.mode === segment.index
                        Accessible.name: segment.modelData
                        onChose: i => sheet.choose(i)
                        width: (sheet.width - 48 - 2) / 3
                        height: 28
                        radius: 6
                        color: segment.chosen ? Vesperin.onyx : "transparent"
                        Text {
                            anchors.fill: parent
                            text: segment.modelData
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: segment.chosen ? Vesperin.aurora : Vesperin.fgMuted
                            font.family: Vesperin.mono
                            font.pixelSize: 10
                            font.weight: Font.Medium
                            font.letterSpacing: 0.4
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: sheet.choose(segment.index)
                        }
                    }
                }
            }
        }

        PackageProgress {
            id: progress
            visible: sheet.showsProgress
            width: parent.width
            bundles: sheet.bundles
            onDone: {
                sheet.bundles.packageResultPath = "";
                sheet.close();
            }
        }

        PackageConfig {
            id: config
            visible: sheet.mode === 0 && !sheet.showsProgress
            width: parent.width
            onCancel: sheet.close()
        }

        // Migrate: the index and settings only.
        Column {
            objectName: "migrateBlock"
            visible: sheet.mode === 1 && !sheet.showsProgress
            width: parent.width
            spacing: 16
            Prose {
                text: "Move your enriched index + settings to a new computer. <b>No files are copied</b> — use this when your files already live on the new computer (copied or synced) at the same paths. The new computer is instantly as smart as this one."
            }
            Row {
                spacing: 18
                PackageSummary { label: "Indexed"; value: Format.groupedText(sheet.facts.totalIndexed) }
                PackageSummary { label: "Enriched"; value: Format.groupedText(sheet.facts.analyzedCount) }
                PackageSummary { label: "Nominated"; value: Format.groupedText(AppState.access.nominatedCount) }
            }
            // Why the last export made no bundle.
            Text {
                objectName: "migrateError"
                visible: sheet.bundles.packageError !== ""
                width: parent.width
                text: sheet.bundles.packageError
                color: Vesperin.signal
                font.family: Vesperin.sans
                font.pixelSize: 12
                wrapMode: Text.Wrap
                // An alert to a screen reader, which says it as it shows.
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            Item {
                width: parent.width
                height: exportButton.height
                Row {
                    anchors.right: parent.right
                    spacing: 10
                    TextButton {
                        anchors.verticalCenter: parent.verticalCenter
                        objectName: "migrateCancel"
                        label: "Cancel"
                        onClicked: sheet.close()
                    }
                    SheetButton {
                        id: exportButton
                        objectName: "exportMigration"
                        symbol: "arrow.up.right.square"
                        label: "Export migration…"
                        onClicked: sheet.bundles.pickMigrationDestinationAndExport()
                    }
                }
            }
        }

        // Import: merge a bundle into this index.
        Column {
            objectName: "importBlock"
            visible: sheet.mode === 2
            width: parent.width
            spacing: 16
            Prose {
                text: "Import a Korvane bundle from another computer or a drive. The enriched index <b>merges into yours</b>; if the bundle includes files, you pick where they land and Korvane <b>rebases their paths automatically</b> so search and chat just work."
            }
            Column {
                visible: sheet.bundles.importing
                width: parent.width
                spacing: 10
                KorvaneLoader {
                    width: parent.width
                    height: 150
                    accent: Vesperin.aurora
                    density: 13
                    variation: "scan"
                    buildSeconds: 6
                }
                Text {
                    objectName: "importStatus"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: sheet.bundles.importStatus !== "" ? sheet.bundles.importStatus : "Working…"
                    color: Vesperin.fg
                    font.family: Vesperin.mono
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }
            }
            Row {
                visible: !sheet.bundles.importing && sheet.bundles.importResult !== ""
                width: parent.width
                spacing: 8
                // The seal for a merged bundle only; one that failed or was
                // cancelled is marked as not done.
                Symbol {
                    objectName: "importResultMark"
                    anchors.verticalCenter: parent.verticalCenter
                    name: sheet.bundles.importSucceeded ? "checkmark.seal.fill" : "exclamationmark.triangle.fill"
                    size: 13
                    color: sheet.bundles.importSucceeded ? Vesperin.aurora : Vesperin.solar
                }
                Text {
                    objectName: "importResult"
                    // An import that failed is an alert, which a screen
                    // reader says as it shows.
                    Accessible.role: sheet.bundles.importSucceeded ? Accessible.StaticText : Accessible.AlertMessage
                    Accessible.name: text
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 21
                    text: sheet.bundles.importResult
                    color: Vesperin.fg
                    font.family: Vesperin.mono
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    wrapMode: Text.WordWrap
                }
            }
            Item {
                width: parent.width
                height: importButton.height
                Row {
                    anchors.right: parent.right
                    spacing: 10
                    TextButton {
                        anchors.verticalCenter: parent.verticalCenter
                        objectName: "importCancel"
                        label: "Cancel"
                        onClicked: sheet.close()
                    }
                    SheetButton {
                        id: importButton
                        objectName: "importBundle"
                        symbol: "tray.and.arrow.down"
                        label: "Choose bundle & import…"
                        enabled: !sheet.bundles.importing
                        onClicked: sheet.bundles.pickAndImportBundle()
                    }
                }
            }
        }
    }
}
