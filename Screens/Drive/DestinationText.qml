// The words of a destination choice: its title over a description that
// wraps onto as many lines as it needs.
import QtQuick
import Korvane.Shell

Column {
    id: words
    property string title
    property string sub

    spacing: 5

    Text {
        width: words.width
        text: words.title
        color: Vesperin.fg
        font.family: Vesperin.sans
        font.pixelSize: 14
        font.weight: Font.Medium
        wrapMode: Text.WordWrap
    }
    Text {
        objectName: "destinationSub"
        width: words.width
        text: words.sub
        color: Vesperin.fgMuted
        font.family: Vesperin.sans
        font.pixelSize: 12
        wrapMode: Text.WordWrap
        lineHeight: 1.15
    }
}
