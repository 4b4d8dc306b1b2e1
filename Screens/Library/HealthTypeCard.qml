// "What's using the space": the eight largest types with a bar each, scaled
// to the largest type of all (every bar at least 3 wide), in the type's colour.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvane.Shell

Rectangle {
    id: card
    objectName: "healthTypeCard"
    property var rows: []

    width: parent ? parent.width : 600
    height: column.implicitHeight + 18 + 20 + 18
    radius: 12
    color: Vesperin.onyx
    border.width: 1
    border.color: Vesperin.char

    Column {
        id: column
        x: 18; y: 38
        width: card.width - 36
        spacing: 0
        Text {
            text: qsTr("WHAT'S USING THE SPACE")
            color: Vesperin.fgFaint
            font.family: Vesperin.mono
            font.pixelSize: 10
            font.weight: Font.Medium
            font.letterSpacing: 1.2
        }
        Item { width: 1; height: 14 }
        Repeater {
            model: card.rows
            delegate: Item {
                id: typeRow
                required property var modelData
                objectName: "healthType:" + modelData.name
                width: column.width
                height: Math.max(nameText.implicitHeight, bytesText.implicitHeight) + 14
                RowLayout {
                    anchors.fill: parent
                    anchors.topMargin: 7
                    anchors.bottomMargin: 7
                    spacing: 12
                    Text {
                        id: nameText
                        Layout.preferredWidth: 110
                        text: typeRow.modelData.name
                        elide: Text.ElideRight
                        color: Vesperin.fg
                        font.family: Vesperin.sans
                        font.pixelSize: 12
                        font.weight: Font.Medium
                    }
                    Item {
                        id: barRegion
                        Layout.fillWidth: true
                        Layout.preferredHeight: 7
                        Rectangle {
                            objectName: "healthBar"
                            height: 7
                            radius: 3.5
                            width: Math.max(barRegion.width * typeRow.modelData.fraction, 3)
                            color: (Vesperin.dark, ShellKit.groupColor(typeRow.modelData.name))
                        }
                    }
                    Text {
                        id: bytesText
                        Layout.preferredWidth: 76
                        horizontalAlignment: Text.AlignRight
                        text: typeRow.modelData.bytes
                        color: Vesperin.fgMuted
                        font.family: Vesperin.mono
                        font.pixelSize: 11
                        font.weight: Font.Medium
                    }
                    Text {
                        Layout.preferredWidth: 60
                        horizontalAlignment: Text.AlignRight
                        text: typeRow.modelData.count
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono
                        font.pixelSize: 10
                        font.weight: Font.Medium
                    }
                }
            }
        }
    }
}
