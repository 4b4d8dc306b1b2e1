// A group of choices as the Theme's choice controls (ChoiceButton, PageTab)
// keep one: the items among one parent's children that `isMember` takes (the
// control's own kind, those that can be chosen now), in the order they
// stand. To the keys the group is one stop, the chosen member, or the first
// while none is; the arrows go from one member to the next, round the ends.
// The predicates come from the controls, which know their own type.
.pragma library

function members(item, isMember) {
    const out = [];
    const siblings = item.parent ? item.parent.children : [];
    for (let i = 0; i < siblings.length; ++i) {
        if (isMember(siblings[i]))
            out.push(siblings[i]);
    }
    return out;
}

// Whether `item` is its group's stop.
function isStop(item, isMember, isChosen) {
    const all = members(item, isMember);
    for (let i = 0; i < all.length; ++i) {
        if (isChosen(all[i]))
            return all[i] === item;
    }
    return all.length > 0 && all[0] === item;
}

// The member `step` on from `item`, round the ends, or the first (`toEnd`
// below 0) or the last (above 0); null in a group with none.
function nearby(item, isMember, step, toEnd) {
    const all = members(item, isMember);
    if (all.length === 0)
        return null;
    let at = all.indexOf(item);
    if (toEnd !== 0)
        at = toEnd < 0 ? 0 : all.length - 1;
    else
        at = ((at + step) % all.length + all.length) % all.length;
    return all[at];
}
