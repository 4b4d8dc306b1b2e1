// Card 3 of the Optimise page: reorganise the chosen drive into one folder per
// type, stop a run, or undo the last one. Running, it shows the bar, the
// status and (once the files are counted) the counter; idle, the last outcome.
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell

OptimizeCard {
    id: card
    readonly property DriveState drives: AppState.drives
    readonly property var look: OptimizeTexts.reorgCard(drives.reorganizing, drives.reorgStatus, drives.reorgProgress,
                                                        drives.reorgTotal, drives.driveMovesRecorded,
                                                        AppState.sources.scanning)
    readonly property bool running: look.phase === "running"

    badge: "3"
    keyStops: [stopButton, startButton]
    title: "Reorganize by type"
    detail: "Move every file into tidy “Korvane Organized/<Type>” folders (Images, Documents, Code…). Nothing is "
            + "deleted — a recovery record is written to the drive so you can restore the exact previous layout at "
            + "any time."

    Column {
        objectName: "reorgRunning"
        visible: card.running
        width: parent.width
        spacing: 9
        OptimizeBar {
            objectName: "reorgBar"
            value: card.look.fraction
            Accessible.name: "Reorganizing the drive"
        }
        RowLayout {
            width: parent.width
            spacing: 8
            CardLine {
                objectName: "reorgRunStatus"
                Layout.fillWidth: true
                text: card.look.status
                color: Vesperin.aurora
            }
            Text {
                objectName: "reorgCounter"
                visible: card.look.counterShown
                text: card.look.counter
                color: Vesperin.fgMuted
                font.family: Vesperin.mono
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
            CTA {
                id: stopButton
                objectName: "reorgStop"
                title: "Stop"
                icon: "xmark"
                ghost: true
                small: true
                onClicked: card.drives.stopReorganize()
            }
        }
    }

    RowLayout {
        objectName: "reorgIdle"
        visible: !card.running
        width: parent.width
        spacing: 12
        CardLine {
            objectName: "reorgStatus"
            Layout.fillWidth: true
            visible: card.look.statusShown
            text: card.look.status
        }
        Item {
            Layout.fillWidth: true
            visible: !card.look.statusShown
        }
        CTA {
            objectName: "reorgUndo"
            visible: card.look.undoShown
            title: "Undo (restore layout)"
            icon: "arrow.uturn.backward"
            ghost: true
            small: true
            onClicked: card.drives.restoreDriveLayout()
        }
        CTA {
            id: startButton
            objectName: "reorgStart"
            title: "Reorganize"
            icon: "square.grid.3x3.square"
            small: true
            disabled: card.look.reorganizeDisabled
            onClicked: card.drives.reorganizeDriveByType()
        }
    }
}
