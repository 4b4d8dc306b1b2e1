// The focus ring of the stock controls (Qt Quick Controls' buttons and text
// fields), which draw none of their own: one ring per window, laid on the
// control Tab or Shift+Tab moved the focus to, the same two pixels of the
// accent as the ring of Korvane's own controls. A control with a ring of its
// own (a row, a card, anything built on Pressable) keeps it; a click, or a
// screen putting its field in focus as it opens, shows none. A popup that
// took the keys from a ringed control (a menu, a sheet, a menu's entry that
// opened a sheet) hands them back as a popup's, however it was closed: the
// control is ringed again, as the keyboard had left it. A control whose ring
// would be cut by an item that clips it (a menu's entry in the menu's list, a
// row of a list) is ringed inside its own edges.
//     StockFocusRing { host: root }
import QtQuick
import QtQuick.Templates as T
import Korvane.Shell
import "FocusRingReach.js" as Reach

Rectangle {
    id: ring
    // The window whose focused control it rings.
    required property Window host
    property real gap: 2

    readonly property Item focusItem: host ? host.activeFocusItem : null
    // The control it rings now, or null. Chosen once the focus has landed
    // (the control learns why it has the focus after the window moves it).
    property Item target: null
    // The popup frame the ringed control is in (null: the window's content).
    property Item targetLayer: null
    // The ringed control the keys left last in each layer ({control, layer}),
    // so that the one a popup hands them back to is known.
    property var keysLeft: []
    onFocusItemChanged: Qt.callLater(ring.follow)
    function follow() {
        const item = ring.focusItem;
        const control = ring.ringable(item);
        let next = null;
        if (control && ring.byKeys(item.focusReason))
            next = item;
        else if (control && item.focusReason === Qt.PopupFocusReason && ring.keysLeft.some(k => k.control === item))
            next = item;
        // Brought any other way (a click, a screen's own choice), it is
        // ringed no more when a popup hands the keys back.
        if (control && item.focusReason !== Qt.PopupFocusReason)
            ring.forget(item);
        if (ring.target && ring.target !== next) {
            const layer = ring.targetLayer;
            ring.keysLeft = ring.keysLeft.filter(k => k.control && k.layer !== layer)
                                 .concat([{control: ring.target, layer: layer}]).slice(-4);
        }
        // (Read now: a closed popup's frame leaves the window.)
        ring.targetLayer = next ? ring.layerOf(next) : null;
        ring.inside = next !== null && (next instanceof T.MenuItem || Reach.cutOutside(next, ring.gap + ring.border.width));
        ring.target = next;
    }
    function forget(item) {
        ring.keysLeft = ring.keysLeft.filter(k => k.control && k.control !== item);
    }
    // The popup frame `item` is in, or null for the window's content.
    function layerOf(item): Item {
        for (let p = item; p && p.parent; p = p.parent)
            if (p.parent instanceof T.Overlay)
                return p;
        return null;
    }

    function byKeys(reason): bool {
        return reason === Qt.TabFocusReason || reason === Qt.BacktabFocusReason;
    }
    // Whether `item` is a shown control that draws no ring of its own.
    function ringable(item): bool {
        if (!item || !item.visible || item.width <= 0 || item.height <= 0)
            return false;
        // Panes (a popup's own frame among them) are not controls.
        if (item instanceof T.Pane)
            return false;
        if (!(item instanceof T.Control || item instanceof T.TextField || item instanceof T.TextArea))
            return false;
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i];
            if (child !== ring && child.objectName === "focusRing")
                return false;
        }
        return true;
    }

    // The ring is drawn inside the control, on the edges and corners of its
    // face (its background, when that is a rectangle), where what clips the
    // control cannot cut it: on a menu's entry (the menu's list clips its
    // entries, and it may still be growing as the entry takes the keys) and
    // on a control the ring just outside would reach past a clipping edge
    // from (a row of a list). Any other control is ringed just outside its
    // edge. Set with the target.
    property bool inside: false
    readonly property Rectangle face: {
        const control = ring.inside ? ring.target as T.Control : null;
        return control ? control.background as Rectangle : null;
    }
    // How far the ring's outer edge lies outside the control's.
    readonly property real reach: ring.inside ? 0 : ring.gap + ring.border.width

    objectName: "focusRing"
    parent: ring.target
    visible: ring.target !== null && ring.target.visible
    x: ring.face ? ring.face.x : -ring.reach
    y: ring.face ? ring.face.y : -ring.reach
    width: ring.face ? ring.face.width : ring.target ? ring.target.width + 2 * ring.reach : 0
    height: ring.face ? ring.face.height : ring.target ? ring.target.height + 2 * ring.reach : 0
    z: 1000
    radius: ring.face ? ring.face.radius : ring.inside ? 6 : 8 + ring.reach
    color: "transparent"
    border.width: 2
    border.color: Vesperin.aurora
}
