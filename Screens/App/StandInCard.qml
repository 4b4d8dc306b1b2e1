// An overlay or sheet whose own view is not built yet: a card with its title
// over a dimmed backdrop, closed by its button or a click outside.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: standIn
    property string title
    property bool closable: true
    signal close()

    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, Vesperin.dark ? 0.55 : 0.28)
        MouseArea { anchors.fill: parent; onClicked: if (standIn.closable) standIn.close() }
    }
    SoftShadow {
        anchors.fill: card
        radius: card.radius
        blur: 30
        offsetY: 12
        color: Vesperin.dark ? Qt.rgba(0, 0, 0, 0.6) : Qt.rgba(0.08, 0.12, 0.24, 0.22)
    }
    Rectangle {
        id: card
        anchors.centerIn: parent
        width: 440
        height: col.implicitHeight + 56
        radius: 16
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.charBright
        MouseArea { anchors.fill: parent } // clicks on the card stay on it
        Column {
            id: col
            x: 28; y: 28
            width: parent.width - 56
            spacing: 0
            Text {
                width: parent.width
                text: standIn.title
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 19
                font.weight: Font.Bold
                font.letterSpacing: -0.2
                wrapMode: Text.WordWrap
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
            CTA {
                visible: standIn.closable
                title: "Close"
                small: true
                onClicked: standIn.close()
            }
        }
    }
}
