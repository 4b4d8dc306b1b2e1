// The fourth tile of the clean-up metrics: what the Bin (the user's Trash)
// holds. A click opens the Bin's list below the tiles (reading the Trash
// anew) or closes it.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup

Pressable {
    id: card
    objectName: "cleanupBinCard"
    required property CleanupState cleanup
    readonly property int entries: cleanup.trashEntries.count

    implicitWidth: 200
    implicitHeight: col.implicitHeight + 36
    radius: 12
    color: Vesperin.onyx
    border.width: 1
    border.color: cleanup.trashListOpen ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.6)
                                        : Vesperin.char

    Column {
        id: col
        x: 18; y: 18
        width: parent.width - 36
        Item {
            width: parent.width
            height: binKey.implicitHeight
            Text {
                id: binKey
                text: "BIN"
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
                font.letterSpacing: 1
            }
            Symbol {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: "trash.fill"
                size: 11
                color: card.cleanup.trashBytes > 0 ? Vesperin.solar : Vesperin.fgMuted
            }
        }
        Item { width: 1; height: 10 }
        Text {
            objectName: "cleanupBinValue"
            width: parent.width
            text: CleanupScreenTexts.binValue(card.cleanup.trashLoading, card.entries, card.cleanup.trashBytes)
            elide: Text.ElideRight
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 26
            font.weight: Font.Bold
            font.letterSpacing: -0.39
        }
        Item { width: 1; height: 6 }
        Text {
            objectName: "cleanupBinCount"
            width: parent.width
            text: CleanupScreenTexts.binCount(card.entries)
            wrapMode: Text.Wrap
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 12
        }
    }
    Accessible.name: "Bin"
    // The figures are the tile's texts, which a button's reader does not
    // read out.
    Accessible.description: CleanupScreenTexts.binHeard(cleanup.trashLoading, entries, cleanup.trashBytes)
    Accessible.checkable: true
    Accessible.checked: cleanup.trashListOpen
    onActivated: {
        cleanup.trashListOpen = !cleanup.trashListOpen;
        if (cleanup.trashListOpen)
            cleanup.refreshTrashInfo();
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.activated()
    }
    ToolTip.visible: mouse.containsMouse
    ToolTip.delay: 600
    ToolTip.text: CleanupScreenTexts.binTooltip
}
