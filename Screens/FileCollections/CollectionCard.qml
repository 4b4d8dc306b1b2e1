// One collection's card: its icon (amber while links are missing), the
// missing pill, the name, "N items · size" and when it last changed.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Collections
import Korvane.Shell

Pressable {
    id: card
    required property string collectionID
    required property string name
    required property int itemCount
    required property int missingCount
    required property var totalSize
    required property var updatedAt
    readonly property CollectionsState collections: AppState.fileCollections
    readonly property bool selected: collections.selectedCollectionID === collectionID
    readonly property color tint: missingCount > 0 ? Vesperin.solar : Vesperin.aurora
    signal menuAsked(Item item, real x, real y)

    objectName: "collectionCard:" + name
    // A collection to assistive technologies: its name, its count; pressing
    // opens it.
    Accessible.role: Accessible.ListItem
    Accessible.name: name
    Accessible.description: itemCount === 1 ? "1 item" : itemCount + " items"
    Accessible.selectable: true
    Accessible.selected: selected
    onActivated: collections.selectCollection(collectionID)
    // Its menu opens from the keyboard too (the Menu key, Shift+F10).
    hasMenu: true
    onMenuByKey: card.menuAsked(card, card.width / 2, card.height / 2)
    implicitHeight: Math.max(142, content.implicitHeight + 32)
    radius: 13
    color: selected ? Vesperin.auroraSoft : Vesperin.onyx
    border.width: 1
    border.color: selected ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.65) : Vesperin.char

    MouseArea {
        id: mouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: m => {
            if (m.button === Qt.RightButton)
                card.menuAsked(mouse, m.x, m.y);
            else
                card.collections.selectCollection(card.collectionID);
        }
    }

    Column {
        id: content
        x: 16; y: 16
        width: parent.width - 32
        spacing: 14
        Item {
            width: parent.width
            height: 44
            Rectangle {
                width: 44; height: 44; radius: 11
                color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.10)
                Symbol {
                    anchors.centerIn: parent
                    name: card.selected ? "folder.badge.gearshape" : "folder.fill"
                    size: 22
                    color: card.tint
                }
            }
            DotPill {
                objectName: "collectionMissing"
                anchors.right: parent.right
                visible: card.missingCount > 0
                text: card.collections.missingText(card.missingCount)
                tint: Vesperin.solar; filled: true; dot: true
            }
        }
        Column {
            width: parent.width
            spacing: 4
            Text {
                width: parent.width
                text: card.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 14; font.weight: Font.DemiBold
            }
            Text {
                objectName: "collectionCountLine"
                text: card.collections.countLine(card.itemCount, card.totalSize)
                color: Vesperin.fgMuted
                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
            }
            Text {
                objectName: "collectionUpdatedLine"
                text: {
                    // Read again as the clock moves on.
                    const now = card.collections.clock;
                    return now ? card.collections.updatedLine(card.updatedAt) : "";
                }
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
            }
        }
    }
}
