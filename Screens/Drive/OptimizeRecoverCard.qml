// Card 5 of the Optimise page, only for a drive whose recovery record holds
// moves or archives: put the previous layout back, or go find an archived
// file to bring back from its details.
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell

OptimizeCard {
    id: card
    readonly property DriveState drives: AppState.drives
    readonly property var look: OptimizeTexts.recoverCard(drives.driveManifestState, drives.driveMovesRecorded,
                                                          drives.driveArchiveCount, drives.archivedCount,
                                                          drives.reorganizing)

    visible: look.shown
    height: visible ? implicitHeight : 0
    badge: "5"
    keyStops: [restoreButton, findButton]
    title: "Recover"
    detail: "This drive carries a self-describing recovery record. Undo the reorganize to restore the previous "
            + "layout, or search Korvane and un-glacier any single archived file from its detail view."

    Column {
        width: parent.width
        spacing: 10
        RowLayout {
            objectName: "recoverMoves"
            visible: card.look.movesShown
            width: parent.width
            spacing: 12
            Symbol {
                Layout.preferredWidth: 13
                Layout.preferredHeight: 13
                name: "arrow.uturn.backward.circle"
                size: 13
                color: Vesperin.aurora
            }
            CardLine {
                objectName: "recoverMovesLine"
                Layout.fillWidth: true
                text: card.look.movesLine
            }
            CTA {
                id: restoreButton
                objectName: "recoverRestore"
                title: "Restore layout"
                icon: "arrow.uturn.backward"
                ghost: true
                small: true
                disabled: card.look.restoreDisabled
                onClicked: card.drives.restoreDriveLayout()
            }
        }
        RowLayout {
            objectName: "recoverArchives"
            visible: card.look.archivesShown
            width: parent.width
            spacing: 12
            Symbol {
                Layout.preferredWidth: 13
                Layout.preferredHeight: 13
                name: "snowflake"
                size: 13
                color: Vesperin.sky
            }
            Text {
                objectName: "recoverArchivesLine"
                Layout.fillWidth: true
                text: card.look.archivesLine
                color: Vesperin.fgMuted
                font.family: Vesperin.mono
                font.pixelSize: 11
                font.weight: Font.Medium
                wrapMode: Text.WordWrap
            }
            CTA {
                id: findButton
                objectName: "recoverFind"
                title: "Find files"
                icon: "magnifyingglass"
                ghost: true
                small: true
                onClicked: AppState.shell.goScreen("find")
            }
        }
    }
}
