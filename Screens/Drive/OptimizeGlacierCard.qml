// Card 4 of the Optimise page: estimate what cold-archiving the chosen drive
// would save, run it unit by unit, stop it, and open the Glacier page. While
// it runs: the bar, the status and counter, then the units as a tree once
// the planner has found them. After a run, how many files it left out, and
// on request the list of them, each with its reason.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell

OptimizeCard {
    id: card
    readonly property DriveState drives: AppState.drives
    readonly property var look: OptimizeTexts.glacierCard(drives.glacierizing, drives.glacierizeStatus,
                                                          drives.glacierizeProgress, drives.glacierizeTotal,
                                                          drives.glacierUnits.length, drives.driveGlacierEstimate,
                                                          drives.driveEstimating,
                                                          AppState.compression.keepGlacierOnSourceDrive)
    readonly property bool running: look.phase === "running"
    property bool leftOutOpen: false

    badge: "4"
    keyStops: [stopButton, startButton]
    title: "Glacierize (structured)"
    detail: "Descends 1–2 levels into large folders and compresses each sub-folder (and group of loose files) into "
            + "its own verified archive in the Glacier Archive on the drive — a huge folder is split into many small "
            + "archives, not one that can fail. Already-compressed loose files (zip, parquet, media, PDF…) are left "
            + "in place since they don't shrink. After each archive passes its integrity check, those originals "
            + "move to the Trash — but stay searchable in Korvane and can be un-glaciered one file at a time."

    Column {
        objectName: "glacierRunning"
        visible: card.running
        width: parent.width
        spacing: 9
        OptimizeBar {
            objectName: "glacierBar"
            value: card.look.fraction
            Accessible.name: "Glacierizing the drive"
        }
        RowLayout {
            width: parent.width
            spacing: 8
            BusyIndicator {
                objectName: "glacierSpinner"
                visible: card.look.spinnerShown
                running: visible
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
            }
            CardLine {
                objectName: "glacierRunStatus"
                Layout.fillWidth: true
                text: card.look.status
                color: Vesperin.aurora
            }
            Text {
                objectName: "glacierCounter"
                text: card.look.counter
                color: Vesperin.fgMuted
                font.family: Vesperin.mono
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
            CTA {
                id: stopButton
                objectName: "glacierStop"
                title: "Stop"
                icon: "xmark"
                ghost: true
                small: true
                onClicked: card.drives.stopGlacierize()
            }
        }
        Text {
            objectName: "glacierPlanning"
            visible: card.look.planningShown
            width: parent.width
            text: "Reading the drive's folder structure — large external drives can take a moment before the tree "
                  + "appears."
            color: Vesperin.fgFaint
            font.family: Vesperin.sans
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
        // The units as a tree (the Glacier page's tree view), scrolled
        // sideways when it is wider than the card.
        Flickable {
            id: glacierTreeScroll
            FocusReveal { flickable: glacierTreeScroll }
            objectName: "glacierTree"
            visible: card.look.treeShown && tree.status === Loader.Ready
            width: parent.width
            height: tree.item ? tree.item.height : 0
            contentWidth: tree.item ? tree.item.width : 0
            contentHeight: height
            clip: true
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            Loader {
                id: tree
                active: card.look.treeShown
                sourceComponent: GlacierizeTreeView {}
            }
        }
    }

    Column {
        objectName: "glacierIdle"
        visible: !card.running
        width: parent.width
        spacing: 10
        RowLayout {
            width: parent.width
            spacing: 10
            Symbol {
                Layout.preferredWidth: 13
                Layout.preferredHeight: 13
                name: "gauge.with.dots.needle.33percent"
                size: 13
                color: Vesperin.sky
            }
            Text {
                objectName: "glacierEstimate"
                Layout.fillWidth: true
                text: card.look.estimate
                color: card.look.estimatePresent ? Vesperin.sky : Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 11
                font.weight: Font.Medium
                wrapMode: Text.WordWrap
            }
            CTA {
                objectName: "glacierEstimateButton"
                title: card.look.estimateButton
                icon: "function"
                ghost: true
                small: true
                disabled: card.look.estimateDisabled
                onClicked: card.drives.estimateDriveGlacierSavings()
            }
        }
        Text {
            objectName: "glacierKeepNote"
            visible: card.look.keepNoteShown
            width: parent.width
            text: "Archives stay on this drive (Vesperin Glacier) — not your SSD."
            color: Vesperin.fgFaint
            font.family: Vesperin.sans
            font.pixelSize: 11
            wrapMode: Text.WordWrap
        }
        RowLayout {
            width: parent.width
            spacing: 12
            CardLine {
                objectName: "glacierStatus"
                Layout.fillWidth: true
                visible: card.look.statusShown
                text: card.look.status
            }
            Item {
                Layout.fillWidth: true
                visible: !card.look.statusShown
            }
            CTA {
                objectName: "glacierOpen"
                title: "Open Glacier"
                icon: "snowflake"
                ghost: true
                small: true
                onClicked: AppState.shell.goScreen("glacier")
            }
            CTA {
                id: startButton
                objectName: "glacierStart"
                title: "Glacierize drive"
                icon: "snowflake"
                small: true
                onClicked: card.drives.glacierizeDrive()
            }
        }
        RowLayout {
            objectName: "glacierLeftOutRow"
            visible: card.drives.glacierLeftOutLine.length > 0
            width: parent.width
            spacing: 12
            Symbol {
                Layout.preferredWidth: 13
                Layout.preferredHeight: 13
                name: "list.bullet"
                size: 13
                color: Vesperin.solar
            }
            CardLine {
                objectName: "glacierLeftOutLine"
                Layout.fillWidth: true
                text: card.drives.glacierLeftOutLine
                color: Vesperin.solar
            }
            CTA {
                objectName: "glacierLeftOutShow"
                title: card.leftOutOpen ? "Hide list" : "Show files"
                icon: "list.bullet"
                ghost: true
                small: true
                onClicked: card.leftOutOpen = !card.leftOutOpen
            }
        }
        ListView {
            objectName: "glacierLeftOutList"
            visible: card.leftOutOpen && card.drives.glacierLeftOutLine.length > 0
            width: parent.width
            height: visible ? Math.min(contentHeight, 260) : 0
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: card.drives.glacierLeftOut
            ScrollBar.vertical: ScrollBar {}
            delegate: Column {
                id: leftOutRow
                required property var modelData
                objectName: "glacierLeftOutItem:" + modelData.rel
                width: ListView.view.width
                bottomPadding: 6
                Text {
                    objectName: "glacierLeftOutPath"
                    width: parent.width
                    text: leftOutRow.modelData.rel
                    color: Vesperin.fg
                    font.family: Vesperin.mono
                    font.pixelSize: 11
                    elide: Text.ElideMiddle
                }
                Text {
                    objectName: "glacierLeftOutReason"
                    width: parent.width
                    text: leftOutRow.modelData.files > 1
                          ? leftOutRow.modelData.reason + " · " + leftOutRow.modelData.files + " files"
                          : leftOutRow.modelData.reason
                    color: Vesperin.fgFaint
                    font.family: Vesperin.sans
                    font.pixelSize: 11
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}
