// What the focus rings (FocusRing, StockFocusRing) ask as they move to a
// control: whether a ring `reach` pixels outside the control's edges would
// reach past the edges of an item that clips it (a list whose rows fill its
// width, a pane the control touches). Asked once, not as things move.
.pragma library

function cutOutside(control, reach) {
    for (let p = control.parent; p; p = p.parent) {
        if (!p.clip)
            continue;
        const box = control.mapToItem(p, -reach, -reach, control.width + 2 * reach, control.height + 2 * reach);
        if (box.x < -0.01 || box.y < -0.01 || box.x + box.width > p.width + 0.01 || box.y + box.height > p.height + 0.01)
            return true;
    }
    return false;
}
