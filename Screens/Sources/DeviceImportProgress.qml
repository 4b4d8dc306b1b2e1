// The card of a camera or phone import, over the main window while an import
// runs and is not sent to the background: the loader, the counter once the
// device's contents are known, and the watcher's status line. Hiding it (its
// button or a click on the dimmed window) leaves the corner pill; the import
// goes on either way, to its end.
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Scanning

Item {
    id: sheet
    objectName: "deviceImportProgress"
    readonly property DeviceWatcher watcher: AppState.sources.deviceWatcher
    readonly property bool shown: !!watcher && watcher.importCardShown

    visible: shown

    function hide() { sheet.watcher.importMinimized = true; }

    Rectangle {
        objectName: "importBackdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)
        MouseArea {
            anchors.fill: parent
            onClicked: sheet.hide()
        }
    }

    SoftShadow {
        anchors.fill: card
        radius: 18
        blur: 40
        offsetY: 20
        color: Vesperin.dark ? Qt.rgba(0, 0, 0, 0.6) : Qt.rgba(0.08, 0.12, 0.24, 0.22)
    }
    Rectangle {
        id: card
        objectName: "importCard"
        anchors.centerIn: parent
        width: body.width + 80
        height: body.height + 80
        radius: 18
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.charBright
        MouseArea { anchors.fill: parent } // clicks on the card stay on it

        Column {
            id: body
            anchors.centerIn: parent
            width: Math.max(360, title.implicitWidth, hideButton.width)
            spacing: 16
            KorvaneLoader {
                objectName: "importLoader"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 150; height: 150
                progress: sheet.watcher ? sheet.watcher.importFraction : undefined
                heardAs: "Importing from " + (sheet.watcher ? sheet.watcher.importDeviceName : "")
                accent: Vesperin.sky
                density: 12
                variation: "mesh"
                buildSeconds: 6
            }
            Text {
                id: title
                objectName: "importDeviceName"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Importing from " + (sheet.watcher ? sheet.watcher.importDeviceName : "")
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 17; font.weight: Font.DemiBold
            }
            Text {
                objectName: "importCounter"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: text !== ""
                text: sheet.watcher ? sheet.watcher.importCounter : ""
                color: Vesperin.sky
                font.family: Vesperin.sans; font.pixelSize: 28; font.weight: Font.Bold
            }
            Text {
                objectName: "importStatus"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(360, parent.width)
                text: sheet.watcher ? sheet.watcher.importCardStatus : ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Then Korvane will index & offer to make them searchable."
                color: Vesperin.fgFaint
                font.family: Vesperin.sans; font.pixelSize: 12
            }
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: hideButton.width
                height: hideButton.height + 4
                CTA {
                    id: hideButton
                    objectName: "hideImportButton"
                    y: 4
                    ghost: true
                    small: true
                    title: "Hide — keep importing in the background"
                    icon: "arrow.down.right.and.arrow.up.left"
                    onClicked: sheet.hide()
                }
            }
        }
    }
}
