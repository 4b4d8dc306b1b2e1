// A provider of the add-a-drive grid: the whole card opens the
// add-connection form for it. Disabled and at half opacity while rclone is
// missing.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: card
    required property string type
    required property string name
    required property string symbol
    required property string subtitle
    property bool available: true
    signal picked(string type)

    // The keys given to the card, ringed as Tab rings it (a card that
    // cannot be picked takes none).
    function takeKeys(): bool {
        if (!card.available)
            return false;
        mouse.forceActiveFocus(Qt.TabFocusReason);
        return true;
    }
    objectName: "providerCard:" + type

    height: Math.max(42, texts.implicitHeight) + 26
    radius: 12
    color: Vesperin.onyx
    border.width: 1
    border.color: mouse.containsMouse ? Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.45) : Vesperin.char
    opacity: available ? 1 : 0.5

    Rectangle {
        id: tile
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 42
        height: 42
        radius: 10
        color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.1)
        border.width: 1
        border.color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.25)
        Symbol {
            anchors.centerIn: parent
            name: card.symbol
            size: 19
            color: Vesperin.sky
        }
    }
    Column {
        id: texts
        anchors.left: tile.right
        anchors.leftMargin: 13
        anchors.right: plus.left
        anchors.rightMargin: 13
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "providerName"
            width: parent.width
            text: card.name
            elide: Text.ElideRight
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "providerSubtitle"
            width: parent.width
            text: card.subtitle
            elide: Text.ElideRight
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 11
        }
    }
    Symbol {
        id: plus
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        name: "plus.circle.fill"
        size: 17
        color: Vesperin.fgFaint
    }
    PressArea {
        Accessible.name: card.name
        id: mouse
        anchors.fill: parent
        enabled: card.available
        hoverEnabled: card.available
        cursorShape: card.available ? Qt.PointingHandCursor : Qt.ArrowCursor
        onActivated: card.picked(card.type)
    }
}
