// A dashed tile that adds to what is shared.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

AbstractButton {
    id: tile
    property string title
    property string symbol
    Accessible.name: title
    implicitHeight: face.implicitHeight + 32
    contentItem: Item {
        Column {
            id: face
            anchors.centerIn: parent
            width: parent.width - 24
            spacing: 8
            Symbol { anchors.horizontalCenter: parent.horizontalCenter; name: tile.symbol; size: 17; color: Vesperin.aurora }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: tile.title
                color: Vesperin.aurora
                font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.DemiBold
            }
        }
    }
    background: DashedFrame {
        radius: 14
        fillColor: Vesperin.auroraSoft
        strokeColor: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.45)
    }
}
