// A sheet whose own view is not built yet: its title and a note, closed by
// its button.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: standIn
    property string title
    signal close()

    implicitWidth: 480
    implicitHeight: sheetCol.implicitHeight + 56
    SoftShadow {
        anchors.fill: parent
        radius: 16
        blur: 34
        offsetY: 14
        color: Vesperin.dark ? Qt.rgba(0, 0, 0, 0.6) : Qt.rgba(0.08, 0.12, 0.24, 0.22)
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.charBright
    }
    Column {
        id: sheetCol
        x: 28; y: 28
        width: parent.width - 56
        Text {
            width: parent.width
            text: standIn.title
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 19
            font.weight: Font.Bold
        }
        Item { width: 1; height: 8 }
        Text {
            width: parent.width
            text: "This part of Korvane arrives in a coming version."
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }
        Item { width: 1; height: 22 }
        CTA { title: "Close"; small: true; onClicked: standIn.close() }
    }
}
