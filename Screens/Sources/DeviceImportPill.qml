// The collapsed progress of a camera or phone import: a small pill at the
// bottom right while the import runs minimised; a click brings the sheet back.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: layer
    objectName: "deviceImportPill"
    readonly property var watcher: AppState.sources.deviceWatcher
    visible: !!watcher && watcher.importing && watcher.importMinimized

    Rectangle {
        id: pill
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        width: row.implicitWidth + 28
        height: 34
        radius: height / 2
        color: Vesperin.onyx
        border.width: 1
        border.color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.4)
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Symbol { name: "iphone"; size: 13; color: Vesperin.sky; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: layer.watcher ? layer.watcher.importDeviceName + " · " + AppState.groupedText(layer.watcher.importDone)
                                      + " / " + AppState.groupedText(layer.watcher.importTotal) : ""
                color: Vesperin.fg
                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: layer.watcher.importMinimized = false
        }
    }
}
