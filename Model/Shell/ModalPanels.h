// Qt Quick Dialogs' file and folder panels, where the desktop offers none of
// its own (as on this app's desktops), are drawn by Qt itself: a Dialog popup
// in the window's overlay, centred over it. Qt 6.4 hands that popup the
// panel's `modality` (window-modal unless the panel asks otherwise) and then
// leaves it unused: the popup is not modal, so a click on the screen behind
// acted there (and, taken for a press outside the popup, also closed the
// panel and dropped the choice), and a screen reader pressed the controls
// behind it.
//
// holdWindow gives the drawn popup the modality its panel asks for. While a
// window-modal panel shows, the pointer reaches only the panel, a press
// beside it does nothing, and only Escape (a cancel) or its own buttons
// close it; a screen reader's presses behind it do nothing either, as
// ScreenReaderActsInModal holds them off under any open modal popup. A file
// panel's list matches the kinds of file it offers in either case, and a
// folder panel chooses the folder it shows until a folder in its list is
// picked (Qt's marks the first one inside at every step, and chose it). (The
// keys were the panel's already: it takes them as it shows, and Tab and
// Shift+Tab go round its own controls.) A panel that saves gives them to
// the name to save under, its extension left unmarked. What Qt leaves
// unheard by a screen reader is named: the rows by their names, the list by
// the folder shown, the name field by its label and the up button by what
// it does. A panel the desktop draws as a window of its own is left as it
// is.
#pragma once

class QObject;

namespace ModalPanels {

// Called as a FileDialog or FolderDialog shows (its popup exists only from
// its first showing on); anything else is left be.
void holdWindow(QObject* dialog);

} // namespace ModalPanels
