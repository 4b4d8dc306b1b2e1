// The editor card of a settings panel: onyx, rounded, with a rule-coloured border.
import QtQuick
import Korvane.Shell

Rectangle {
    id: card
    default property alias content: inner.data
    property alias spacing: inner.spacing
    width: parent ? parent.width : 400
    implicitHeight: inner.implicitHeight + 32
    height: implicitHeight
    radius: 12
    color: Vesperin.onyx
    border.width: 1
    border.color: Vesperin.char
    Column {
        id: inner
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12
    }
}
