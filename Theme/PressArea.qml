// The pointer area of a control that has no root of its own to build on
// Pressable (a text, a row drawn by its parent): the area itself then takes the
// focus in Tab order, shows it with a ring, and acts on a click, on Return,
// Enter and Space, and on a screen reader's press action alike:
//     PressArea { anchors.fill: parent; Accessible.name: "Skip tour"; onActivated: … }
// It reads as a button unless it is given another role; one that reads as
// ticked or not (Accessible.checkable, with Accessible.checked) acts on a
// screen reader's toggle as on its press.
import QtQuick
import Korvane.Shell

MouseArea {
    id: area
    // A click, a key or a screen reader pressed it.
    signal activated()
    property real ringRadius: 6

    // Turned off (an unavailable item's tick box), a screen reader hears it
    // as unavailable, as the Theme's other controls that cannot act.
    readonly property bool acts: enabled

    cursorShape: Qt.PointingHandCursor
    activeFocusOnTab: enabled
    onClicked: activated()
    Accessible.role: Accessible.Button
    Accessible.focusable: true
    // (Not while hidden or off: a screen reader may still press what is not
    // shown.)
    Accessible.onPressAction: if (enabled && visible) activated()
    Accessible.onToggleAction: if (enabled && visible) activated()

    Keys.onReturnPressed: event => pressByKey(event)
    Keys.onEnterPressed: event => pressByKey(event)
    Keys.onSpacePressed: event => pressByKey(event)
    function pressByKey(event) {
        if (event.isAutoRepeat)
            return;
        event.accepted = true;
        activated();
    }

    FocusRing {
        target: area
        targetRadius: area.ringRadius
    }
}
