// The ring around the control that has the key focus: two pixels of the
// accent just outside its edge, over whatever the control draws. A click does
// not give Korvane's controls the focus, so the ring follows the keyboard.
// Where an item that clips the control (a list whose rows fill its width)
// would cut the ring just outside, it is drawn just inside the control's
// edges instead.
import QtQuick
import Korvane.Shell
import "FocusRingReach.js" as Reach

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
    // otherwise (a list rings its current row while the list has the focus),
    // and not before a key is pressed on a control the window gave the keys
    // as it opened.
    property bool shown: target !== null && target.activeFocus && ShellKit.keysUnringed !== target

    // The ring is drawn inside the target's edges (its outer edge on them)
    // because the ring outside would be cut. Asked once as the ring comes to
    // show, not as things move; but a target then cut off itself is one Tab
    // reached before its page scrolled to it, and is asked about again once
    // the page has brought it into view (a filled button ringed inside would
    // show no ring at all).
    property bool inside: false
    function place() {
        const outside = ring.gap + ring.border.width;
        if (ring.shown && ring.target)
            ring.inside = outside > 0 && Reach.cutOutside(ring.target, outside);
    }
    function fit() {
        ring.place();
        if (ring.shown && ring.target && Reach.cutOutside(ring.target, 0))
            inView.restart();
    }
    Timer {
        id: inView
        interval: 0
        onTriggered: ring.place()
    }
    onShownChanged: ring.fit()
    onTargetChanged: ring.fit()
    // (A row made while it has the focus is laid out by its list after this.)
    Component.onCompleted: if (ring.shown) Qt.callLater(ring.fit)
    // How far the ring's outer edge lies outside the target's.
    readonly property real reach: ring.inside ? 0 : ring.gap + ring.border.width

    parent: target
    x: -reach
    y: -reach
    width: target ? target.width + 2 * reach : 0
    height: target ? target.height + 2 * reach : 0
    z: 1000
    radius: targetRadius > 0 ? targetRadius + reach : 0
    color: "transparent"
    border.width: 2
    border.color: Vesperin.aurora
    visible: shown && target !== null && target.visible
    objectName: "focusRing"
}
