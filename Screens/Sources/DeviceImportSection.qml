// The Sources screen's "Connected devices" section: one row per camera or
// phone plugged in, each with a button that imports its photos and videos
// into a folder the user picks. Shows nothing while no device is connected.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Scanning
import Korvane.Shell

Column {
    id: section
    objectName: "devicesSection"
    readonly property DeviceWatcher watcher: AppState.sources.deviceWatcher
    readonly property DeviceListModel devices: AppState.sources.devices
    readonly property bool importing: watcher ? watcher.importing : false

    visible: devices.count > 0
    height: visible ? implicitHeight : 0
    spacing: 8

    SecLabel { text: "Connected devices"; count: Format.groupedText(section.devices.count) }

    Repeater {
        model: section.devices
        Rectangle {
            id: deviceRow
            required property string deviceId
            required property string name
            objectName: "deviceRow:" + deviceId
            width: section.width
            height: row.implicitHeight + 26
            radius: 12
            color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.04)
            border.width: 1
            border.color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.30)

            Row {
                id: row
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                spacing: 13
                Rectangle {
                    width: 38; height: 38; radius: 10
                    anchors.verticalCenter: parent.verticalCenter
                    color: Vesperin.vesperin
                    border.width: 1
                    border.color: Vesperin.charBright
                    Symbol { anchors.centerIn: parent; name: "iphone"; size: 18; color: Vesperin.sky }
                }
                Column {
                    width: row.width - 38 - importButton.width - 2 * row.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        objectName: "deviceName"
                        width: parent.width
                        text: deviceRow.name
                        elide: Text.ElideRight
                        color: Vesperin.fg
                        font.family: Vesperin.sans; font.pixelSize: 14; font.weight: Font.Medium
                    }
                    Text {
                        width: parent.width
                        text: "Connected · import photos & media to a drive or folder"
                        elide: Text.ElideRight
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                    }
                }
                CTA {
                    id: importButton
                    objectName: "deviceImportButton"
                    anchors.verticalCenter: parent.verticalCenter
                    small: true
                    icon: "square.and.arrow.down"
                    title: section.importing ? "Importing…" : "Import…"
                    disabled: section.importing
                    onClicked: {
                        picker.deviceId = deviceRow.deviceId
                        picker.deviceName = deviceRow.name
                        picker.open()
                    }
                }
            }
        }
    }

    FolderPicker {
        id: picker
        property string deviceId
        property string deviceName
        title: "Choose where to import media from “" + deviceName + "” — an external drive or a folder"
        acceptLabel: "Import Here"
        onPicked: (urls) => AppState.sources.importFromDevice(deviceId, urls[0])
    }
}
