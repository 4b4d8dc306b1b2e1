// The ring around the control that has the key focus: two pixels of the
// accent just outside its edge, over whatever the control draws. A click does
// not give Korvane's controls the focus, so the ring follows the keyboard.
import QtQuick
import Korvane.Shell

Rectangle {
    id: ring
    // The control it rings; the ring shows while that control has the focus.
    // (It may be null for a while: an item made by another, not made yet.)
    required property Item target
    // How far outside the target the ring is drawn; below zero, inside it,
    // where the edges of a list or pane that clip the target cannot cut it.
    property real gap: 2
    property real targetRadius: 8
    // When it shows: while the target has the focus, unless the target says
    // otherwise (a list rings its current row while the list has the focus).
    property bool shown: target !== null && target.activeFocus

    parent: target
    x: -gap - border.width
    y: -gap - border.width
    width: target ? target.width + 2 * (gap + border.width) : 0
    height: target ? target.height + 2 * (gap + border.width) : 0
    z: 1000
    radius: targetRadius > 0 ? targetRadius + gap + border.width : 0
    color: "transparent"
    border.width: 2
    border.color: Vesperin.aurora
    visible: shown && target !== null && target.visible
    objectName: "focusRing"
}
