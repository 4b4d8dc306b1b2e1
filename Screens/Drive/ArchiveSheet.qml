// The archive sheet: the one question before a whole folder becomes one
// verified archive — where it goes, the managed Glacier folder or a folder
// the user picks. Every opening starts on the managed folder; "Build archive"
// hands the choice to AppState.compression.runArchive, which closes the sheet.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: sheet
    objectName: "archiveSheet"
    readonly property CompressState compression: AppState.compression
    // The destination: false is the managed Glacier folder.
    property bool external: false

    // The backdrop, the close button, "Cancel" and Escape all clear the one
    // flag that shows the sheet, and nothing else. The flag is written by
    // name: the compiled code drops a write through a computed key.
    function close() { sheet.compression.archiveSheetOpen = false; }
    // The window hands the keys to the sheet itself as it comes: they go on
    // to the ticked destination, ringed. Closing, the window gives them back
    // to what asked for the sheet.
    onActiveFocusChanged: if (activeFocus) (external ? externalRow : glacierRow).takeKeys()
    Shortcut {
        sequences: ["Escape"]
        onActivated: sheet.close()
    }

    OverlayCard {
        anchors.fill: parent
        dim: 0.66
        cardWidth: Math.min(460, sheet.width - 32)
        title: "Archive to Glacier Archive"
        onBackdropClicked: sheet.close()

        // Header: what the sheet does, and its close button.
        Item {
            width: parent.width
            height: header.implicitHeight + 40
            Row {
                id: header
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 13
                Rectangle {
                    width: 38
                    height: 38
                    radius: 10
                    color: Vesperin.hex("5ABFFF", 0.1)
                    border.width: 1
                    border.color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.4)
                    Symbol {
                        anchors.centerIn: parent
                        name: "snowflake"
                        size: 18
                        color: Vesperin.sky
                    }
                }
                Column {
                    width: header.width - 38 - 26 - 2 * header.spacing
                    spacing: 5
                    Text {
                        objectName: "archiveSheetTitle"
                        width: parent.width
                        text: "Archive to Glacier Archive"
                        color: Vesperin.fg
                        font.family: Vesperin.sans
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        width: parent.width
                        text: "Compress the whole folder into one highly-compressed archive (tar · zstd). Lossless — "
                              + "restore anytime."
                        color: Vesperin.fgMuted
                        font.family: Vesperin.sans
                        font.pixelSize: 12
                        wrapMode: Text.WordWrap
                    }
                }
                CloseSquare {
                    objectName: "archiveSheetClose"
                    onClicked: sheet.close()
                }
            }
            Hairline {
                anchors.bottom: parent.bottom
                width: parent.width
            }
        }

        // The two destinations.
        Item {
            width: parent.width
            height: options.implicitHeight + 32
            Column {
                id: options
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 10
                DestinationRow {
                    id: glacierRow
                    objectName: "archiveGlacierRow"
                    width: options.width
                    title: "Glacier Archive (default)"
                    sub: "Saved to Korvane's managed cold-storage folder on this computer."
                    icon: "snowflake"
                    sky: true
                    on: !sheet.external
                    tabIndex: 0
                    onChose: i => sheet.external = i === 1
                }
                DestinationRow {
                    id: externalRow
                    objectName: "archiveExternalRow"
                    width: options.width
                    title: "Choose a location…"
                    sub: "Save the archive to an external drive or any folder you pick."
                    icon: "externaldrive"
                    sky: true
                    on: sheet.external
                    tabIndex: 1
                    onChose: i => sheet.external = i === 1
                }
            }
        }

        // Buttons.
        Item {
            width: parent.width
            height: buttons.implicitHeight + 32
            Hairline {
                width: parent.width
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.rightMargin: 20
                y: 16
                spacing: 10
                CTA {
                    objectName: "archiveSheetCancel"
                    title: "Cancel"
                    ghost: true
                    small: true
                    onClicked: sheet.close()
                }
                CTA {
                    objectName: "archiveBuild"
                    title: "Build archive"
                    icon: "snowflake"
                    small: true
                    onClicked: sheet.compression.runArchive(!sheet.external)
                }
            }
        }
    }
}
