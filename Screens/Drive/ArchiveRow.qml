// One cold archive: its name, volume and size, and "Browse…" (its entries,
// one at a time) and "Un-glacier" (all of it into a chosen folder), each
// named for the archive to a screen reader; while this archive is being
// restored whole, the restore's progress instead.
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell

Item {
    id: row
    required property var info
    // Some whole-archive restore runs (this one or another).
    property bool restoreRunning: false
    property real frac: 0
    property var restoredBytes: 0
    signal browse()
    signal unGlacier()
    // Which of its buttons has the keys ("browse", "unGlacier" or "").
    readonly property string keysOn: browseButton.activeFocus ? "browse" : unGlacierButton.activeFocus ? "unGlacier" : ""
    // Gives the keys to that button, or to "Browse…" when it cannot take
    // them (a restore holds it); false when neither shows.
    function takeKeys(part: string) {
        const first = part === "unGlacier" && !unGlacierButton.disabled ? unGlacierButton : browseButton;
        if (!first.visible)
            return false;
        first.forceActiveFocus(Qt.TabFocusReason);
        return true;
    }

    readonly property bool restoring: !!info.restoring
    width: parent ? parent.width : 600
    implicitHeight: card.height
    height: implicitHeight

    Rectangle {
        id: card
        objectName: "archiveCard"
        // Archives of an open group stand indented under its row.
        x: row.info.indented ? 22 : 0
        width: row.width - x
        height: layout.implicitHeight + 26
        radius: 12
        color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.04)
        border.width: 1
        border.color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.30)
    }

    RowLayout {
        id: layout
        anchors.fill: card
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 13
        anchors.bottomMargin: 13
        spacing: 13

        GlacierIconTile { isLocal: !!row.info.isLocal }
        Column {
            Layout.fillWidth: true
            Layout.minimumWidth: 60
            spacing: 3
            Text {
                objectName: "archiveName"
                width: parent.width
                text: row.info.name
                elide: Text.ElideMiddle
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 13
                font.weight: Font.Medium
            }
            Text {
                width: parent.width
                text: row.info.line
                elide: Text.ElideMiddle
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
            }
        }
        Column {
            objectName: "archiveRestoring"
            visible: row.restoring
            spacing: 4
            ProgressTrack {
                objectName: "archiveRestoreBar"
                anchors.right: parent.right
                width: 130
                height: 4
                value: row.frac
                Accessible.name: "Restoring " + row.info.name
            }
            Text {
                objectName: "archiveRestoringText"
                anchors.right: parent.right
                text: GlacierKit.restoringText(row.restoredBytes)
                color: Vesperin.aurora
                font.family: Vesperin.mono
                font.pixelSize: 9
                font.weight: Font.Medium
            }
        }
        CTA {
            id: browseButton
            objectName: "browseButton"
            visible: !row.restoring
            title: "Browse…"
            Accessible.name: "Browse " + row.info.name
            icon: "list.bullet.rectangle"
            ghost: true
            small: true
            onClicked: row.browse()
        }
        CTA {
            id: unGlacierButton
            objectName: "unGlacierButton"
            visible: !row.restoring
            title: "Un-glacier"
            Accessible.name: "Un-glacier " + row.info.name
            icon: "arrow.up.bin"
            ghost: true
            small: true
            disabled: row.restoreRunning
            onClicked: if (!row.restoreRunning) row.unGlacier()
        }
    }
}
