// The compress sheet: the one question before a compression run, where the
// smaller copy of each chosen file goes. It starts from the last confirmed
// answer and hands the choice to AppState.compression.confirmCompress.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: sheet
    objectName: "compressSheet"
    readonly property CompressState compression: AppState.compression
    readonly property int count: compression.compressSheetCount
    // The ticked destination (true: the Glacier archive).
    property bool glacier: false

    Component.onCompleted: glacier = compression.compressToGlacier

    // The window hands the keys to the sheet itself as it comes: they go on
    // to the ticked destination, ringed, where the arrows tick the other one
    // and Tab goes on to the buttons. Closing, the window gives them back to
    // what asked for the sheet.
    onActiveFocusChanged: if (activeFocus) (glacier ? glacierRow : inPlaceRow).takeKeys()

    // The backdrop, the close button, "Cancel" and Escape all clear the one
    // flag that shows the sheet, and nothing else. The flag is written by
    // name: the compiled code drops a write through a computed key.
    function close() { sheet.compression.compressSheetOpen = false; }
    Shortcut {
        sequences: ["Escape"]
        onActivated: sheet.close()
    }

    OverlayCard {
        id: frame
        anchors.fill: parent
        dim: 0.66
        cardWidth: 440
        title: sheet.compression.sheetTitle(sheet.count)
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
                    color: Vesperin.auroraSoft
                    border.width: 1
                    border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.4)
                    Symbol {
                        anchors.centerIn: parent
                        name: "arrow.down.right.and.arrow.up.left"
                        size: 18
                        color: Vesperin.aurora
                    }
                }
                Column {
                    width: header.width - 38 - 26 - 2 * header.spacing
                    spacing: 5
                    Text {
                        objectName: "compressTitle"
                        width: parent.width
                        text: sheet.compression.sheetTitle(sheet.count)
                        color: Vesperin.fg
                        font.family: Vesperin.sans
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        text: "Frees up space · originals go to Trash, recoverable"
                        color: Vesperin.fgMuted
                        font.family: Vesperin.sans
                        font.pixelSize: 12
                        wrapMode: Text.WordWrap
                    }
                }
                CloseSquare {
                    objectName: "compressClose"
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
                    id: inPlaceRow
                    objectName: "inPlaceRow"
                    width: options.width
                    title: "Leave compressed file in place"
                    sub: "A smaller copy stays in the same folder. Search and AI access keep working."
                    icon: "folder"
                    sky: false
                    on: !sheet.glacier
                    tabIndex: 0
                    onChose: i => sheet.glacier = i === 1
                }
                DestinationRow {
                    id: glacierRow
                    objectName: "glacierRow"
                    width: options.width
                    title: "Move to Glacier Archive"
                    sub: "Tucks the compressed file into cold storage to clear the folder. Uncompress anytime."
                    icon: "snowflake"
                    sky: true
                    on: sheet.glacier
                    tabIndex: 1
                    onChose: i => sheet.glacier = i === 1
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
            Text {
                objectName: "nothingToCompress"
                visible: sheet.count === 0
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                text: "Nothing to compress"
                color: Vesperin.fgFaint
                font.family: Vesperin.sans
                font.pixelSize: 12
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.rightMargin: 20
                y: 16
                spacing: 10
                CTA {
                    objectName: "compressCancel"
                    title: "Cancel"
                    ghost: true
                    small: true
                    onClicked: sheet.close()
                }
                CTA {
                    objectName: "compressConfirm"
                    title: "Compress files"
                    icon: "arrow.down.right.and.arrow.up.left"
                    small: true
                    // A run needs at least one file.
                    disabled: sheet.count === 0
                    onClicked: sheet.compression.confirmCompress(sheet.glacier)
                }
            }
        }
    }
}
