// The launch splash's stand-in until the animated splash is built: the glyph
// on the base colour, with the accent glow in the dark scheme.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    anchors.fill: parent
    color: Vesperin.vesperin
    MouseArea { anchors.fill: parent; hoverEnabled: true }
    // A soft glow of concentric discs (no shader needed), dark scheme only.
    Repeater {
        model: 8
        Rectangle {
            required property int index
            anchors.centerIn: parent
            width: 560 - index * 60
            height: width
            radius: width / 2
            color: Vesperin.heroGlow(Vesperin.dark ? 0.035 : 0)
        }
    }
    Column {
        anchors.centerIn: parent
        spacing: 18
        Monogram {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 64
            color: Vesperin.fg
            cut: Vesperin.vesperin
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Korvane"
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 22
            font.weight: Font.Bold
            font.letterSpacing: -0.3
        }
    }
}
