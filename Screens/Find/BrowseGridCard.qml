// One card of the browse grid: the picture (a folder's symbol) with its type
// badge, the name on up to two lines and the size, sized by the icon scale.
// Indexed entries carry the tick box; folders not wholly indexed the Index button.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Search
import Korvane.Shell

RovingRow {
    id: card
    required property var fileId
    required property string name
    required property string path
    required property string ext
    required property var size
    required property bool isDir
    required property bool indexed
    required property bool selected
    required property var file
    // The icon scale, 0.7 to 1.6.
    property real scale_: 1
    readonly property FindState find: AppState.find
    current: find.selectedFileObj !== null && find.selectedFileObj.path === path
    readonly property bool revealed: find.revealedPath === path
    readonly property string status: isDir ? (find.dirStatus[path] || "") : ""

    signal activated(var mouse)
    signal menuAsked(var item, real x, real y)

    // A row to a listener: the file's name and folder, current while
    // selected; pressing it selects it as a click does. The cards are one
    // stop in Tab order: the selected card, then its tick and its Index
    // button; the arrows move to the other cards.
    view: GridView.view
    isCurrentItem: GridView.isCurrentItem
    onSelectAsked: find.selectBrowseRow(index)
    Accessible.role: Accessible.ListItem
    Accessible.name: name
    Accessible.description: path
    Accessible.selectable: true
    Accessible.selected: current
    Accessible.onPressAction: card.activated({ modifiers: Qt.NoModifier })
    objectName: "browseCard:" + name
    Component.onCompleted: if (isDir) find.requestDirStatus(path)

    FileDragArea {
        anchors.fill: parent
        path: card.path
        selection: card.selected ? card.find.browseSelectedPaths() : []

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: card.selected || card.revealed || card.current
                   ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.07) : Vesperin.onyx
            border.width: card.revealed ? 1.5 : 1
            border.color: card.revealed ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.8)
                        : card.selected || card.current ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.4)
                        : Vesperin.char
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: Qt.PointingHandCursor
            onClicked: m => {
                if (m.button === Qt.RightButton) {
                    card.menuAsked(mouse, m.x, m.y);
                    return;
                }
                // The arrows and Tab go on from here.
                card.takeKeysByClick();
                card.activated(m);
            }
            // The second press of a double click does nothing more: a click
            // has already opened the entry.
            onDoubleClicked: {}
        }

        Column {
            x: 8
            y: 8
            width: parent.width - 16

            Rectangle {
                id: well
                width: parent.width
                height: 110 * card.scale_
                radius: 8
                color: Vesperin.vesperin
                clip: true
                Symbol {
                    visible: card.isDir
                    anchors.centerIn: parent
                    name: "folder"
                    size: 30 * card.scale_
                    color: Vesperin.fgMuted
                }
                ThumbnailView {
                    visible: !card.isDir
                    anchors.fill: parent
                    anchors.margins: 10
                    file: card.file
                    pixel: card.scale_ >= 1.3 ? 360 : 240
                }
                // The type badge.
                Rectangle {
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 7
                    width: badge.implicitWidth + 10
                    height: badge.implicitHeight + 4
                    radius: 3
                    color: Qt.rgba(Vesperin.onyx.r, Vesperin.onyx.g, Vesperin.onyx.b, 0.9)
                    Text {
                        id: badge
                        anchors.centerIn: parent
                        text: card.isDir ? "DIR" : (card.ext === "" ? "?" : card.ext.toUpperCase())
                        color: card.isDir ? Vesperin.fgMuted
                                          : ShellKit.groupColor(card.file.group === undefined ? null : card.file.group)
                        font.family: Vesperin.mono; font.pixelSize: 8; font.weight: Font.DemiBold
                    }
                }
            }
            Item { width: 1; height: 8 }
            Text {
                objectName: "browseCardName"
                width: parent.width
                height: 32
                text: card.name
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 12; font.weight: Font.Medium
            }
            Item { width: 1; height: 3 }
            Text {
                objectName: "browseCardSize"
                width: parent.width
                text: card.isDir ? "folder" : card.size < 1 ? "—" : Format.byteText(card.size)
                elide: Text.ElideRight
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
            }
        }

        // The tick box, top left.
        Rectangle {
            objectName: "browseTick"
            visible: card.indexed
            x: 13; y: 13
            width: 17; height: 17
            radius: 5
            color: card.selected ? Vesperin.aurora : Qt.rgba(Vesperin.onyx.r, Vesperin.onyx.g, Vesperin.onyx.b, 0.8)
            border.width: 1.5
            border.color: card.selected ? Vesperin.aurora : Vesperin.charBright
            Symbol {
                anchors.centerIn: parent
                visible: card.selected
                name: "checkmark"
                size: 10
                weight: 2.5
                color: Vesperin.onAccent
            }
            PressArea {
                activeFocusOnTab: card.tabStop || activeFocus
                onActiveFocusChanged: if (activeFocus) card.reveal()
                Accessible.name: "Select " + card.name
                Accessible.role: Accessible.CheckBox
                Accessible.checkable: true
                Accessible.checked: card.selected
                anchors.fill: parent
                anchors.margins: -4
                cursorShape: Qt.PointingHandCursor
                onActivated: card.find.toggleSearchSelect(card.fileId)
            }
        }
        IndexButton {
            visible: card.isDir && card.status !== "full"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            path: card.path
            tabStop: card.tabStop
            onHasKeysChanged: if (hasKeys) card.reveal()
        }
    }
}
