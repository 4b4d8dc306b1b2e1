// The base of Korvane's controls that act when pressed: it takes the focus in
// Tab order, shows it with a ring, and acts on Return, Enter and Space as it
// does on a click, and on a screen reader's press action. A control built on
// it keeps its own drawing and pointer handling and says what acting means:
//     onActivated: control.clicked()
// It reads as a button unless the control gives it another role, and it is
// transparent unless the control colours it. A control with a context menu
// sets hasMenu and opens it on menuByKey: the Menu key or Shift+F10.
import QtQuick
import Korvane.Shell

Rectangle {
    id: control
    // A key or a screen reader pressed the control.
    signal activated()
    // The corner radius its focus ring follows (by default the control's own).
    property real ringRadius: radius > 0 ? radius : 8
    // False while the control cannot act: it then stays out of Tab order and
    // ignores the keys (its drawing says it is off).
    property bool acts: true
    // The control has a context menu, which the keyboard asks for.
    property bool hasMenu: false
    signal menuByKey()

    color: "transparent"
    // (One that stops acting while it holds the keys keeps them until they
    // move on: Qt will not take the item with the keys out of Tab order.)
    activeFocusOnTab: acts || activeFocus
    Accessible.role: Accessible.Button
    Accessible.focusable: acts
    // (Not while hidden: a screen reader may still press what is not shown.)
    Accessible.onPressAction: if (acts && visible) activated()

    Keys.onPressed: event => {
        if (!control.hasMenu || !control.acts)
            return;
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            event.accepted = true;
            control.menuByKey();
        }
    }
    Keys.onReturnPressed: event => pressByKey(event)
    Keys.onEnterPressed: event => pressByKey(event)
    Keys.onSpacePressed: event => pressByKey(event)
    function pressByKey(event) {
        if (event.isAutoRepeat || !acts)
            return;
        event.accepted = true;
        activated();
    }

    FocusRing {
        target: control
        targetRadius: control.ringRadius
    }
}
