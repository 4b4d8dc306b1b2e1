// The application's switch. It draws `on` and reports clicks; the caller
// changes its own value, which comes back as the new `on`.
import QtQuick
import Korvane.Shell

Pressable {
    id: sw
    property bool on: false
    // What it switches, for assistive technologies (a ToggleRow names it by its title).
    property string label
    signal clicked()

    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: on
    Accessible.focusable: true
    Accessible.onToggleAction: clicked()
    onActivated: clicked()

    implicitWidth: 42
    implicitHeight: 24
    width: 42
    height: 24
    radius: 12
    color: on ? Vesperin.auroraSoft : Vesperin.char
    border.width: 1
    border.color: on ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.5) : Vesperin.charBright
    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }

    Rectangle {
        width: 18; height: 18; radius: 9
        y: 3
        x: sw.on ? sw.width - width - 3 : 3
        color: sw.on ? Vesperin.aurora : Vesperin.fgMuted
        Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: sw.clicked()
    }
}
