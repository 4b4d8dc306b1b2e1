// Whether the user's last input was a key or the pointer, as the menus ask:
// a menu opened from the keyboard starts at its first entry, one opened by
// the pointer highlights nothing.
#pragma once

namespace LastInput {

// Watches the application's input from here on (once; later calls do nothing).
void watch();
// True when the last key press came after the last press of a pointer button.
bool wasKey();
// How many key and pointer presses the application's windows have had since
// the watch began: a count that moves with each one.
unsigned presses();

} // namespace LastInput
