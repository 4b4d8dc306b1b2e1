// A status line of the Optimise cards: small monospaced text, one line,
// shortened at its end when the row is narrow.
import QtQuick
import Korvane.Shell

Text {
    color: Vesperin.fgMuted
    font.family: Vesperin.mono
    font.pixelSize: 11
    font.weight: Font.Medium
    elide: Text.ElideRight
}
