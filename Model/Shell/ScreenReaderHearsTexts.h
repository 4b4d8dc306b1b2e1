// The words a window shows reach a screen reader: each shown Text is read as
// a label saying its text, as it changes.
//
// Qt 6.4's accessibility of Qt Quick lists only items that have an Accessible
// object of their own, and a plain Text has none, so a screen reader heard a
// screen's buttons and fields and none of what it says between them (its
// figures, explanations, empty-state lines). While an assistive technology
// is listening, every Text of every window gets one, with the label role and
// its text (rich text as the words it shows), and keeps it as items come and
// go. Words drawn inside a control that says them itself (a button, a tab, a
// menu entry, a field, a label, an alert…), under one laid over them, and
// inside what the screen hid from screen readers are left alone; so is a Text whose Accessible object
// its screen set up itself, and a Text with no letter or digit in it is left
// out. With no assistive technology listening nothing is made.
#pragma once

namespace ScreenReaderHearsTexts {

// From here on (once; later calls do nothing), for every window shown.
void watch();

} // namespace ScreenReaderHearsTexts
