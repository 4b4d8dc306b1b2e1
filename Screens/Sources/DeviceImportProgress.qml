// The progress sheet of a camera or phone import, over the main window while
// an import runs and is not minimised. Hiding it (its button or a click on
// the backdrop) leaves the small pill instead; the import goes on.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Item {
    id: sheet
    objectName: "deviceImportProgress"
    readonly property var watcher: AppState.sources.deviceWatcher
    readonly property bool shown: !!watcher && watcher.importing && !watcher.importMinimized
    readonly property int done: watcher ? watcher.importDone : 0
    readonly property int total: watcher ? watcher.importTotal : 0

    visible: shown

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, Vesperin.dark ? 0.55 : 0.28)
        MouseArea {
            anchors.fill: parent
            onClicked: sheet.watcher.importMinimized = true
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: 420
        height: body.implicitHeight + 48
        radius: 16
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.char
        MouseArea { anchors.fill: parent } // clicks on the card stay on it

        Column {
            id: body
            x: 24; y: 24
            width: parent.width - 48
            spacing: 12
            Row {
                spacing: 10
                Symbol { name: "iphone"; size: 18; color: Vesperin.sky; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "importDeviceName"
                    text: "Importing from " + (sheet.watcher ? sheet.watcher.importDeviceName : "")
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 17; font.weight: Font.Bold
                }
            }
            Text {
                objectName: "importStatus"
                width: parent.width
                text: sheet.watcher ? sheet.watcher.importStatus : ""
                wrapMode: Text.WordWrap
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 13
            }
            Rectangle {
                width: parent.width; height: 6; radius: 3
                color: Vesperin.char
                Rectangle {
                    height: parent.height; radius: 3
                    width: sheet.total > 0 ? parent.width * Math.min(1, sheet.done / sheet.total) : 0
                    color: Vesperin.aurora
                }
            }
            Text {
                text: sheet.total > 0 ? AppState.groupedText(sheet.done) + " of " + AppState.groupedText(sheet.total) : ""
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 11
            }
            Text {
                width: parent.width
                text: "Then Korvane will index & offer to make them searchable."
                wrapMode: Text.WordWrap
                color: Vesperin.fgFaint
                font.family: Vesperin.sans; font.pixelSize: 12
            }
            CTA {
                objectName: "hideImportButton"
                ghost: true
                small: true
                title: "Hide — keep importing in the background"
                onClicked: sheet.watcher.importMinimized = true
            }
        }
    }
}
