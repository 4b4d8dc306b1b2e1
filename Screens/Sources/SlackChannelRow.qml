// One conversation of the Slack channel picker: its tick, its kind, its name,
// whether it is archived and the kind's badge. Pressing anywhere on it
// toggles it. A check box to a screen reader; the tick follows the
// selection the state keeps (a press asks the state to change it).
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Korvane.Theme
import Korvane.Shell

T.CheckBox {
    id: row
    property string name
    property string kindSymbol
    property string badge
    property bool archived: false
    property bool selected: false

    // Checkable, so that it is a check box to a screen reader; a press that
    // ticks it gives the tick straight back to the selection.
    checked: row.selected
    onToggled: row.checked = Qt.binding(() => row.selected)
    indicator: null
    Accessible.name: row.name
    Accessible.description: (row.archived ? "Archived" : "Live") + (row.badge !== "" ? ", " + row.badge : "")
    Accessible.checkable: true
    Accessible.checked: row.selected

    implicitHeight: content.implicitHeight + 22
    hoverEnabled: true

    background: Rectangle {
        radius: 9
        color: row.selected ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.06) : Vesperin.onyx
        border.width: 1
        border.color: row.selected ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.35)
                                   : (row.hovered ? Vesperin.charBright : Vesperin.char)
    }
    contentItem: Item {
        implicitHeight: content.implicitHeight
        Row {
            id: content
            x: 14
            width: parent.width - 28
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Symbol {
                objectName: "channelTick"
                anchors.verticalCenter: parent.verticalCenter
                name: row.selected ? "checkmark.square.fill" : "square"
                size: 16
                weight: 1.1
                color: row.selected ? Vesperin.aurora : Vesperin.fgFaint
            }
            Item {
                width: 18
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                Symbol {
                    anchors.centerIn: parent
                    name: row.kindSymbol
                    size: 12
                    weight: 1.3
                    color: Vesperin.fgMuted
                }
            }
            Text {
                objectName: "channelName"
                anchors.verticalCenter: parent.verticalCenter
                width: content.width - 16 - 18 - tags.width - 4 * content.spacing
                text: row.name
                elide: Text.ElideRight
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.Medium
            }
            Row {
                id: tags
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Text {
                    objectName: "channelStatus"
                    text: row.archived ? "ARCHIVED" : "LIVE"
                    color: row.archived ? Vesperin.solar : Vesperin.aurora
                    font.family: Vesperin.mono; font.pixelSize: 8; font.weight: Font.Medium; font.letterSpacing: 0.7
                }
                Text {
                    objectName: "channelBadge"
                    visible: row.badge !== ""
                    text: row.badge
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 8; font.weight: Font.Medium; font.letterSpacing: 0.7
                }
            }
        }
    }
}
