import QtQuick
import QtQuick.Controls
import QtQuick.Window

ApplicationWindow {
    id: root
    width: 1180
    height: 760
    minimumWidth: 720
    minimumHeight: 480
    visible: true
    title: "Korvane"

    Label {
        anchors.centerIn: parent
        text: "Korvane"
        font.pixelSize: 28
    }
}
