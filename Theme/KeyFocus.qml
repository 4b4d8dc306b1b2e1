// Gives the keys to a control unless a popup over the window (a sheet, a
// question, a menu) holds them: a view that appears or comes back beneath an
// open sheet (a screen made while a link's question is up, the launch card
// handing the keys back) leaves them where the person is answering. It knows
// the control a popup that holds the keys hands them back to as it closes.
//   KeyFocus { id: keys }  ...  keys.give(field)
import QtQuick
import QtQuick.Controls

Item {
    id: keys
    visible: false

    // The control that had the keys last outside every popup: while a popup
    // holds them, the one it gives them back to as it closes (the button
    // that opened a menu), or null.
    property Item outsidePopups: null
    readonly property Item keysAt: keys.Window.window ? keys.Window.window.activeFocusItem : null
    onKeysAtChanged: if (keys.keysAt && !keys.heldByPopup()) keys.outsidePopups = keys.keysAt

    // Whether the control with the keys is `item` or inside it.
    function holds(item: Item): bool {
        const w = keys.Window.window;
        for (let p = w ? w.activeFocusItem : null; p; p = p.parent)
            if (p === item)
                return true;
        return false;
    }

    // Whether the control with the keys is inside a popup, whose frames live
    // in the window's overlay.
    function heldByPopup(): bool {
        return holds(keys.Overlay.overlay);
    }

    // The frame (the popup's own item, in the window's overlay) of the
    // popup that holds the keys, the innermost one; null when none does.
    function popupFrame(): Item {
        const w = keys.Window.window;
        const overlay = keys.Overlay.overlay;
        let frame = null;
        let p = w ? w.activeFocusItem : null;
        for (; p && p !== overlay; p = p.parent)
            frame = p;
        return overlay && p === overlay ? frame : null;
    }

    // The control a popup that holds the keys will give them back to, null
    // when no popup holds them.
    function popupOpener(): Item {
        return keys.heldByPopup() ? keys.outsidePopups : null;
    }

    function give(target: Item) {
        if (target && !heldByPopup())
            target.forceActiveFocus();
    }
}
