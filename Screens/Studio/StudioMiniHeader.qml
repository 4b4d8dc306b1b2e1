// A sidebar section's label: its title in small monospaced capitals.
import QtQuick
import Korvane.Shell

Text {
    property string title
    text: title.toUpperCase()
    color: Vesperin.fgFaint
    font.family: Vesperin.mono
    font.pixelSize: 9
    font.weight: Font.Medium
    font.letterSpacing: 1
}
