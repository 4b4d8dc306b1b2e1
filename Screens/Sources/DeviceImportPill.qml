// A camera or phone import sent to the background: a pill in the
// bottom-right corner that keeps counting; a click brings the card back.
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Scanning

Item {
    id: layer
    objectName: "deviceImportPill"
    readonly property DeviceWatcher watcher: AppState.sources.deviceWatcher
    readonly property bool shown: !!watcher && watcher.importPillShown

    Item {
        id: pill
        objectName: "importPill"
        x: layer.width - width - 18
        y: layer.height - height - 18
        width: row.implicitWidth + 26
        height: row.implicitHeight + 18
        opacity: layer.shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }

        SoftShadow {
            anchors.fill: parent
            radius: height / 2
            blur: 18
            offsetY: 6
            color: Vesperin.dark ? Qt.rgba(0, 0, 0, 0.5) : Vesperin.hex("141E3C", 0.18)
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Vesperin.onyx
            border.width: 1
            border.color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.4)
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10
            KorvaneLoader {
                objectName: "importPillLoader"
                anchors.verticalCenter: parent.verticalCenter
                width: 24; height: 24
                progress: layer.watcher ? layer.watcher.importFraction : undefined
                accent: Vesperin.sky
                density: 8
                variation: "mesh"
                buildSeconds: 6
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                Text {
                    objectName: "importPillName"
                    text: "Importing " + (layer.watcher ? layer.watcher.importDeviceName : "")
                    color: Vesperin.fg
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                }
                Text {
                    objectName: "importPillCount"
                    text: layer.watcher ? layer.watcher.importPillCount : ""
                    color: Vesperin.sky
                    font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                }
            }
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow.up.left.and.arrow.down.right"
                size: 10
                color: Vesperin.fgMuted
            }
        }
        PressArea {
            Accessible.name: "Importing " + (layer.watcher ? layer.watcher.importDeviceName : "")
            objectName: "importPillButton"
            anchors.fill: parent
            enabled: layer.shown
            cursorShape: Qt.PointingHandCursor
            onActivated: layer.watcher.importMinimized = false
        }
    }
}
