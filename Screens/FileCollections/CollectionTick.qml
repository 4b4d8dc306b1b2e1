// The tick box of a linked item, ticked or not to a screen reader too; an
// unavailable item's cannot be pressed.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: tick
    property bool ticked: false
    property bool available: true
    // The item's name, which a screen reader hears with it.
    property string name
    signal toggled()
    objectName: "collectionTick"
    readonly property color ink: available ? Vesperin.aurora : Vesperin.fgFaint
    width: 15; height: 15
    radius: 4
    color: ticked ? ink : "transparent"
    border.width: 1.5
    border.color: ink
    Symbol {
        anchors.centerIn: parent
        visible: tick.ticked
        name: "checkmark"; size: 9; weight: 2.5
        color: Vesperin.onAccent
    }
    PressArea {
        Accessible.name: "Select " + tick.name
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: tick.ticked
        anchors.fill: parent
        anchors.margins: -4
        enabled: tick.available
        cursorShape: Qt.PointingHandCursor
        onActivated: tick.toggled()
    }
}
