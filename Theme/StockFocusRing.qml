// The focus ring of the stock controls (Qt Quick Controls' buttons and text
// fields), which draw none of their own: one ring per window, laid on the
// control Tab or Shift+Tab moved the focus to, the same two pixels of the
// accent as the ring of Korvane's own controls. A control with a ring of its
// own (a row, a card, anything built on Pressable) keeps it; a click, or a
// screen putting its field in focus as it opens, shows none.
//     StockFocusRing { host: root }
import QtQuick
import QtQuick.Templates as T
import Korvane.Shell

Rectangle {
    id: ring
    // The window whose focused control it rings.
    required property Window host
    property real gap: 2

    readonly property Item focusItem: host ? host.activeFocusItem : null
    // The control it rings now, or null. Chosen once the focus has landed
    // (the control learns why it has the focus after the window moves it).
    property Item target: null
    onFocusItemChanged: Qt.callLater(ring.follow)
    function follow() {
        ring.target = ring.rings(ring.focusItem) ? ring.focusItem : null;
    }

    function rings(item) {
        if (!item || !item.visible || item.width <= 0 || item.height <= 0)
            return false;
        // Panes (a popup's own frame among them) are not controls.
        if (item instanceof T.Pane)
            return false;
        if (!(item instanceof T.Control || item instanceof T.TextField || item instanceof T.TextArea))
            return false;
        const reason = item.focusReason;
        if (reason !== Qt.TabFocusReason && reason !== Qt.BacktabFocusReason)
            return false;
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i];
            if (child !== ring && child.objectName === "focusRing")
                return false;
        }
        return true;
    }

    objectName: "focusRing"
    parent: ring.target
    visible: ring.target !== null && ring.target.visible
    x: -gap - border.width
    y: -gap - border.width
    width: ring.target ? ring.target.width + 2 * (gap + border.width) : 0
    height: ring.target ? ring.target.height + 2 * (gap + border.width) : 0
    z: 1000
    radius: 8 + gap + border.width
    color: "transparent"
    border.width: 2
    border.color: Vesperin.aurora
}
