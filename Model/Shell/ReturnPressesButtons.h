// Return and Enter press the focused stock button as Space does. Qt Quick's
// stock buttons (AbstractButton, Button, ItemDelegate…) answer Space only,
// where Korvane's own controls answer all three and a desktop user expects
// Return to press whichever button has the focus. Buttons that can be checked
// (check boxes, switches, tabs, radio buttons) keep to Space, as on the
// desktop; anything that is not a button keeps Return for itself.
#pragma once

namespace ReturnPressesButtons {

// Watches the application's key presses from here on (once; later calls do
// nothing).
void watch();

} // namespace ReturnPressesButtons
