// Whether the user's last input was a key or the pointer, as the menus ask:
// a menu opened from the keyboard starts at its first entry, one opened by
// the pointer highlights nothing.
#pragma once

#include <QObject>

// Tells each key press the watch counts, as it reaches a window (before the
// window's items have it).
class LastInputNotifier : public QObject {
    Q_OBJECT
signals:
    void keyPressed();
};

namespace LastInput {

// Watches the application's input from here on (once; later calls do nothing).
void watch();
// True when the last key press came after the last press of a pointer button.
bool wasKey();
// How many key and pointer presses the application's windows have had since
// the watch began: a count that moves with each one.
unsigned presses();
// The one notifier of the watch's key presses.
LastInputNotifier* notifier();

} // namespace LastInput
