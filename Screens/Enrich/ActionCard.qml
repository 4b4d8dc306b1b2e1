// A card of the row under the status card: a title, a line, then its buttons.
import QtQuick
import Korvane.Shell

Rectangle {
    id: card
    property string title
    property string subtitle
    default property alias buttons: buttonRow.data

    radius: 12
    color: Vesperin.onyx
    border.width: 1
    border.color: Vesperin.char
    implicitHeight: column.implicitHeight + 36

    Column {
        id: column
        x: 18; y: 18
        width: card.width - 36
        spacing: 0
        Text {
            width: parent.width
            text: card.title
            color: Vesperin.fg
            font.family: Vesperin.sans; font.pixelSize: 15; font.weight: Font.DemiBold
        }
        Item { width: 1; height: 7 }
        Text {
            objectName: "cardSubtitle"
            width: parent.width
            text: card.subtitle
            color: Vesperin.fgMuted
            font.family: Vesperin.sans; font.pixelSize: 13
            wrapMode: Text.WordWrap
        }
        Item { width: 1; height: 14 }
        Row {
            id: buttonRow
            spacing: 10
        }
    }
}
