// An entry of the toolbar's Refine menu, or, without a label, its divider
// (which a screen reader passes over: it is no entry without a name).
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

MenuEntry {
    id: entry
    readonly property bool divider: text === ""
    enabled: !divider
    Accessible.ignored: divider
    implicitHeight: divider ? 9 : 30
    contentItem: Item {
        Rectangle {
            visible: entry.divider
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            color: Vesperin.char
        }
        Text {
            visible: !entry.divider
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 4
            text: entry.text
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 13
        }
    }
    background: Rectangle {
        radius: 6
        color: entry.highlighted && !entry.divider ? Vesperin.auroraSoft : "transparent"
    }
}
