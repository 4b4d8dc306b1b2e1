// A screen reader's press on a stock button (AbstractButton, Button,
// ItemDelegate, MenuItem, TabButton, CheckBox, Switch…) does what a click
// does, and so does its toggle on one that can be checked.
//
// Qt 6.4's accessibility of Qt Quick answers an assistive tool's action on an
// item in this order: the item's Accessible.on<Action>Action handler, an
// accessible<Action>Action() method of the item, and then a default of the
// item's role. The stock buttons have neither of the first two, and the
// defaults are no click: the Button, ListItem, MenuItem and PageTab roles do
// nothing (the last three do not even offer a press), and the CheckBox and
// RadioButton roles write `checked` without clicked() or toggled(), so what
// the screen does on those never happens. A button with a handler of its own
// keeps it, alone; a button that is disabled or hidden is not pressed.
#pragma once

namespace ScreenReaderPressesButtons {

// From here on (once; later calls do nothing), for every stock button whose
// accessible interface is made after this call.
void watch();

} // namespace ScreenReaderPressesButtons
