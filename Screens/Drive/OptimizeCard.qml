// The frame every numbered card of the Optimise page shares: a badge, a title
// and its explanation over the card's own content, on an onyx card 14 below
// whatever comes before it. It keeps the keys on the card as its buttons give
// way to one another (a run starting or ending, a result coming or going):
// when the control of the card that has them hides, or they are handed back
// to one that hid meanwhile (by a card over the page that held them), they
// move to the first of `keyStops` that shows, or, with none shown, to the
// control before it.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: card
    property string badge
    property string title
    property string detail
    default property alias content: body.data
    property list<Item> keyStops

    readonly property Item keysAt: Window.window ? Window.window.activeFocusItem : null
    onKeysAtChanged: Qt.callLater(card.passKeys)
    // Whether `item` is the card or inside it.
    function holds(item: Item): bool {
        for (let at = item; at; at = at.parent)
            if (at === card)
                return true;
        return false;
    }
    function passKeys() {
        const at = card.keysAt;
        if (!at || at.visible || !card.holds(at))
            return;
        for (let i = 0; i < card.keyStops.length; ++i) {
            const stop = card.keyStops[i];
            if (stop.visible) {
                stop.forceActiveFocus(Qt.TabFocusReason);
                return;
            }
        }
        const before = card.nextItemInFocusChain(false);
        if (before)
            before.forceActiveFocus(Qt.TabFocusReason);
    }
    Connections {
        target: card.keysAt
        function onVisibleChanged() { Qt.callLater(card.passKeys); }
    }

    width: parent ? parent.width : 600
    implicitHeight: 14 + frame.height
    height: implicitHeight

    Rectangle {
        id: frame
        y: 14
        width: parent.width
        height: column.implicitHeight + 36
        radius: 14
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.char

        Column {
            id: column
            x: 18
            y: 18
            width: parent.width - 36
            spacing: 14

            Row {
                width: parent.width
                spacing: 10
                Rectangle {
                    width: 24
                    height: 24
                    radius: 7
                    color: Vesperin.auroraSoft
                    Text {
                        anchors.centerIn: parent
                        text: card.badge
                        color: Vesperin.aurora
                        font.family: Vesperin.mono
                        font.pixelSize: 11
                        font.weight: Font.Bold
                    }
                }
                Column {
                    width: parent.width - 24 - parent.spacing
                    spacing: 3
                    Text {
                        objectName: "cardTitle"
                        width: parent.width
                        text: card.title
                        color: Vesperin.fg
                        font.family: Vesperin.sans
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        width: parent.width
                        text: card.detail
                        color: Vesperin.fgMuted
                        font.family: Vesperin.sans
                        font.pixelSize: 12
                        wrapMode: Text.WordWrap
                    }
                }
            }
            Column {
                id: body
                width: parent.width
                spacing: 14
            }
        }
    }
}
