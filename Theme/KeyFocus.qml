// Gives the keys to a control unless a popup over the window (a sheet, a
// question, a menu) holds them: a view that appears or comes back beneath an
// open sheet (a screen made while a link's question is up, the launch card
// handing the keys back) leaves them where the person is answering.
//   KeyFocus { id: keys }  ...  keys.give(field)
import QtQuick
import QtQuick.Controls

Item {
    id: keys
    visible: false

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

    function give(target: Item) {
        if (target && !heldByPopup())
            target.forceActiveFocus();
    }
}
