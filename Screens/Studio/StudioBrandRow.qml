// One brand kit: a click chooses it. The choice mark, the name, up to six
// colour swatches and the first font, and a menu to rename the kit, open the
// style guide it came from, or delete it (to the Trash).
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

ChoiceButton {
    id: row
    required property StudioState studio
    required property StudioSidebarModel side
    required property var model
    required property string name
    required property var colors
    required property var fonts
    readonly property string kitID: model.id
    readonly property bool chosen: !!row.studio.brand && row.studio.brand.id === row.kitID
    signal rename(string kitID, string name)

    objectName: "brandRow:" + name
    // One choice among the kits: read out by its name, chosen or not.
    Accessible.name: row.name
    checked: row.chosen
    hoverEnabled: true
    implicitHeight: content.implicitHeight + 12
    onClicked: row.studio.setBrand(row.kitID)

    background: Rectangle {
        radius: 8
        color: row.chosen ? Vesperin.auroraSoft : (row.hovered ? Vesperin.onyx : "transparent")
    }
    contentItem: Item {
        Row {
            id: content
            x: 8
            width: row.width - 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Symbol {
                objectName: "brandMark"
                name: row.chosen ? "largecircle.fill.circle" : "circle"
                size: 11
                color: row.chosen ? Vesperin.aurora : Vesperin.fgFaint
                anchors.verticalCenter: parent.verticalCenter
            }
            Column {
                width: content.width - 11 - 20 - 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    width: parent.width
                    text: row.name
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 12; font.weight: Font.Medium
                    elide: Text.ElideRight
                }
                Row {
                    spacing: 4
                    visible: row.colors.length > 0 || row.fonts.length > 0
                    Repeater {
                        model: row.colors.slice(0, 6)
                        Rectangle {
                            required property string modelData
                            objectName: "brandSwatch"
                            width: 10; height: 10; radius: 2
                            color: row.side.swatch(modelData)
                            border.width: 0.5
                            border.color: Vesperin.char
                            // (No parent while the list of kits is remade.)
                            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                        }
                    }
                    Text {
                        visible: row.fonts.length > 0
                        text: row.fonts.length > 0 ? row.fonts[0] : ""
                        width: Math.min(implicitWidth, content.width - 11 - 20 - 16 - Math.min(6, row.colors.length) * 14)
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                        elide: Text.ElideRight
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            AbstractButton {
                id: menuButton
                objectName: "brandMenu:" + row.name
                width: 20; height: 18
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: "Brand menu"
                background: Item {}
                contentItem: Item { Symbol { anchors.centerIn: parent; name: "ellipsis"; size: 9; weight: 1.6; color: Vesperin.fgFaint } }
                // Under the button, its right edges lined up.
                onClicked: menu.popup(menuButton, menuButton.width - menu.width, menuButton.height + 2)
                BarMenu {
                    id: menu
                    objectName: "brandMenu"
                    name: "Actions for " + row.name
                    MenuEntry {
                        title: "Rename…"
                        onTriggered: row.rename(row.kitID, row.name)
                    }
                    MenuEntry {
                        title: "Show original style guide"
                        visible: row.side.keepsStyleGuide(row.kitID)
                        height: visible ? implicitHeight : 0
                        onTriggered: row.side.openStyleGuide(row.kitID)
                    }
                    MenuSeparator {}
                    MenuEntry {
                        title: "Delete brand"
                        destructive: true
                        onTriggered: row.studio.deleteBrandKit(row.kitID)
                    }
                }
            }
        }
    }
}
